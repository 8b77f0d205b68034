// The envelope writer and reader on the records of our contracts, and the WSDL they describe:
// values of every kind come back as sent, unassigned elements are never written, nil reads as
// unassigned, and what does not belong is refused with its reason.
#include "language/ivws_zorvi.h"
#include "notes/document_services.h"
#include "platform/soap/soap_envelope.h"
#include "platform/soap/soap_wsdl.h"

#include <gtest/gtest.h>

using namespace veltra;
using namespace veltra::notes;

namespace {

// Reads the text as an ObjectFileSOAP whatever it holds, and gives back the reason for refusal.
// Accepted text gives an empty string, which contains none of the expected fragments, so a case
// that is wrongly accepted fails its check.
QString failureOf(const QByteArray& xml) {
    try {
        soap::readEnvelope<ObjectFileSOAP>(xml);
    } catch (const Error& e) {
        return e.message();
    }
    return QString();
}

// Declares just the prefix s. The body must bring its own namespace, which lets a case choose a
// wrong one.
QByteArray envelope(const QByteArray& body) {
    return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" + body +
           "</s:Body></s:Envelope>";
}

}  // namespace

TEST(SoapEnvelope, EveryKindComesBackAsSentAndUnassignedElementsStayOut) {
    ObjectFileSOAP f;
    f.InfoFile = T_INFO_FILE2{};
    // One above the smallest 64-bit value. A double cannot hold it exactly, so a detour through
    // floating point would show.
    f.InfoFile->IDENTIFICACION_EMPLEADO = -9223372036854775807LL;
    // Markup characters that must be escaped, quotes and a letter outside ASCII, in one value.
    f.InfoFile->NOMBRE_ARCHIVO = QStringLiteral("a <b> & \"c\" ñ");
    f.InfoFile->NUMERO_FOLIOS = -3;
    // The length is given because the first byte is zero; without it the text would end there and
    // the array would be empty.
    f.ObjectFile = QByteArray("\x00\x01\xfe\xff", 4);
    f.OptionsFile = T_OPTIONS::SaveToService;
    const QByteArray xml = soap::writeEnvelope(f);
    // Looked for in the written text, since after reading an absent element and a nil one would
    // both be unassigned.
    EXPECT_FALSE(xml.contains("InfoMessage"));
    EXPECT_FALSE(xml.contains("USUARIO"));
    const ObjectFileSOAP back = soap::readEnvelope<ObjectFileSOAP>(xml);
    // Fatal, because the next lines dereference InfoFile.
    ASSERT_TRUE(back.InfoFile);
    EXPECT_EQ(back.InfoFile->IDENTIFICACION_EMPLEADO, -9223372036854775807LL);
    EXPECT_EQ(back.InfoFile->NOMBRE_ARCHIVO, f.InfoFile->NOMBRE_ARCHIVO);
    EXPECT_EQ(back.InfoFile->NUMERO_FOLIOS, -3);
    EXPECT_FALSE(back.InfoFile->USUARIO);
    EXPECT_FALSE(back.InfoMessage);
    EXPECT_EQ(back.ObjectFile, f.ObjectFile);
    EXPECT_EQ(back.OptionsFile, T_OPTIONS::SaveToService);

    language::Translate t;
    // An untyped array has to carry the type of each element with it: text, null, a nested array,
    // a date with a fraction, and bytes.
    t.pDataIN = VariantArray{Variant("x"), Variant::null(), Variant(VariantArray{Variant(1), Variant(2.25)}),
                             Variant::date(45366.5), Variant(QByteArray("zz"))};
    const VariantArray a = soap::readEnvelope<language::Translate>(soap::writeEnvelope(t)).pDataIN.value();
    ASSERT_EQ(a.size(), 5);
    // The null keeps its place, so the elements after it are still found at their own index.
    EXPECT_TRUE(a[1].isNull());
    EXPECT_EQ(a[2][1].toDouble(), 2.25);
    EXPECT_EQ(a[3].type(), VarType::Date);
    EXPECT_DOUBLE_EQ(a[3].toDateTime(), 45366.5);
    EXPECT_EQ(a[4].toByteArray(), "zz");
}

// Each case spoils one thing and names a fragment of the expected message. In "too deep" the 80
// elements are left open, so the depth limit has to act before the reader meets the mismatched
// closing tag.
TEST(SoapEnvelope, RefusesWhatDoesNotBelong) {
    const QByteArray ns = "xmlns=\"Tessalworks.MTOM.Documentation\"";
    const struct {
        const char* name;
        QByteArray xml;
        const char* message;
    } cases[] = {
        {"wrong body", envelope("<Otro " + ns + "/>"), "se esperaba <ObjectFileSOAP>"},
        {"wrong enum",
         envelope("<ObjectFileSOAP " + ns + "><OptionsFile>Todo</OptionsFile></ObjectFileSOAP>"),
         "no es un valor de T_OPTIONS"},
        {"bad int",
         envelope("<ObjectFileSOAP " + ns +
                  "><InfoMessage><CODIGO_SALIDA>uno</CODIGO_SALIDA></InfoMessage></ObjectFileSOAP>"),
         "no es un valor int"},
        {"bad base64", envelope("<ObjectFileSOAP " + ns + "><ObjectFile>@@@</ObjectFile></ObjectFileSOAP>"),
         "base64Binary"},
        {"foreign namespace",
         envelope("<ObjectFileSOAP " + ns + "><InfoMessage xmlns=\"urn:x\"/></ObjectFileSOAP>"), "urn:x"},
        {"too deep",
         envelope("<ObjectFileSOAP " + ns + ">" + QByteArray("<a>").repeated(80) + "</ObjectFileSOAP>"),
         "anida más de"},
        {"not SOAP", "<Envelope/>", "no es un sobre SOAP"},
        {"empty", QByteArray(), "incompleto"},
    };
    for (const auto& c : cases) {
        const QString m = failureOf(c.xml);
        EXPECT_TRUE(m.contains(QString::fromUtf8(c.message))) << c.name << ": " << m.toStdString();
    }
    // Called directly and not through failureOf: nil is valid input, and an exception here would
    // fail the test.
    const ObjectFileSOAP nil = soap::readEnvelope<ObjectFileSOAP>(
        envelope("<ObjectFileSOAP " + ns +
                 " xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><InfoFile "
                 "i:nil=\"true\"/></ObjectFileSOAP>"));
    EXPECT_FALSE(nil.InfoFile);
}

TEST(SoapWsdl, DescribesActionsNamespacesAndKeysOfSeveralTypes) {
    const QString mtom =
        QString::fromUtf8(soap::generateWsdl(*mtomServiceDescription(), QStringLiteral("http://h/s")));
    // The action is the service namespace, the contract name and the operation, joined by slashes.
    EXPECT_TRUE(mtom.contains(
        R"(soapAction="Tessalworks.MTOM.Documentation/IMTOMServiceManager/ViewListOfAttachmentsW")"));
    // The prefix q1 is part of the expected text, so a change in how the generator numbers its
    // prefixes shows up here.
    EXPECT_TRUE(
        mtom.contains(R"(<xs:element name="IsServiceOnlineResult" nillable="true" type="q1:T_SALIDA"/>)"))
        << "a T_SALIDA result is declared in the data-contract namespace";
    // With xs:anyType the contract does not say which key record an operation takes; the type has
    // to travel with the value.
    EXPECT_TRUE(mtom.contains(R"(<xs:element name="P_KEY_FILE" nillable="true" type="xs:anyType"/>)"));
    EXPECT_TRUE(mtom.contains(R"(<xs:enumeration value="SaveToFileService"/>)"));
    // Writes an address into the contract and reads it back by the names of the service and the
    // port.
    EXPECT_EQ(soap::wsdlAddress(
                  soap::generateWsdl(*language::ivwsZorviDescription(), QStringLiteral("https://h:1/z")),
                  QStringLiteral("SVWsZorvi"), QStringLiteral("BasicHttpBinding_IVWsZorvi")),
              "https://h:1/z");
    const QString zorvi = QString::fromUtf8(soap::generateWsdl(*language::ivwsZorviDescription(), QString()));
    EXPECT_TRUE(zorvi.contains(R"(soapAction="http://tempuri.org/IVWsZorvi/GetEspecificactionByLenguage")"));
    EXPECT_TRUE(
        zorvi.contains(R"(targetNamespace="http://schemas.datacontract.org/2004/07/Miravel.Zorvi.Common")"));
}
