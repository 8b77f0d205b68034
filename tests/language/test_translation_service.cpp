// The application server's translation service over the wire: our client and Node's client (from
// the server's own WSDL) get the demo dictionary; the other operations keep their conventions;
// bad requests get faults; the relative service address of the demo follows the connection to
// HTTPS as well.
#include "../server/raw_http_client.h"
#include "language/zorvi_client_object.h"
#include "platform/soap/soap_envelope.h"
#include "platform/soap/soap_http_client.h"
#include "server/demo/demo_dictionary.h"
#include "soap/soap_peer.h"
#include "support/appserver_fixture.h"
#include "support/https_cert.h"

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QJsonObject>
#include <nlohmann/json.hpp>

using namespace veltra;
using namespace veltra::test;
using language::TZORVIClientObject;

namespace {

// The dictionary of a language through a client object bound to the server the way the forms bind
// it: the relative address of GN_WEBSE completed with the connection's server.
int fetch(rpc::DCOMConnection& c, int language, Variant& out, QString& error,
          const rpc::TransportSettings& transport = rpc::TransportSettings::defaults()) {
    // Returns the client's result code: 0 with the dictionary in out[0], 2 when the language has
    // none, 1 on an error described in error. The transport is separate from the connection's own,
    // so a caller on HTTPS has to pass its CA here as well.
    TZORVIClientObject client(demo::kTranslationServicePath);
    client.setAppServer(TZORVIClientObject::appServerOf(c)).setHttpClient(soap::HttpClient(transport));
    return client.Especificacion(Variant(VariantArray{Variant(language), Variant("VNmVadar")}), out, error);
}

// Each TEST_P on this fixture runs once per database listed in the instantiation below, with
// server provided by WireTest.
class TranslationServiceWire : public WireTest {};

}  // namespace

TEST_P(TranslationServiceWire, GivesTheDemoDictionaryOfALanguage) {
    auto c = server->connect();
    Variant out;
    QString error;
    ASSERT_EQ(fetch(*c, demo::kEnglish, out, error), 0) << error.toStdString();
    // The dictionary arrives as JSON text inside the Variant, split into the groups texto, campo
    // and etiqueta, each with its own list of translations.
    const auto doc = nlohmann::json::parse(out[0].toString().toStdString());
    const auto& texto = doc.at("texto").at("traducciones");
    // The three groups together must hold as many entries as the flat demo dictionary, so an entry
    // dropped or put into two groups changes the sum.
    EXPECT_EQ(texto.size() + doc.at("campo").at("traducciones").size() +
                  doc.at("etiqueta").at("traducciones").size(),
              size_t(demo::englishDictionary().size()));
    EXPECT_EQ(texto.at(0).at("original"), "Parámetros");
    EXPECT_EQ(texto.at(0).at("traducido"), "Parameters");

    // The same out is reused, still holding the English text from the first call. Finding it
    // unassigned afterwards shows that a call without a dictionary clears the earlier answer.
    EXPECT_EQ(fetch(*c, demo::kSpanish, out, error), 2) << "no dictionary for Spanish: the texts stay";
    EXPECT_TRUE(out[0].isUnassigned());
}

TEST_P(TranslationServiceWire, TranslateDiccionarioAndTranslateByAPIKeepTheirConventions) {
    auto c = server->connect();
    TZORVIClientObject client(demo::kTranslationServicePath);
    client.setAppServer(TZORVIClientObject::appServerOf(*c));
    Variant out;
    QString error;
    // The array holds language, program and then the texts, so five elements give three answers in
    // the order asked. " cancelar " is found despite its blanks and lower case, "cod_empl" is
    // resolved as a field name, and an unknown text comes back unchanged.
    ASSERT_EQ(client.Traducir(Variant(VariantArray{Variant("2"), Variant("vnmvadar"), Variant(" cancelar "),
                                                   Variant("cod_empl"), Variant("sin traducción")}),
                              out, error),
              0)
        << error.toStdString();
    ASSERT_EQ(out.arrayLength(), 3);
    EXPECT_EQ(out[0].toString(), "Cancel");
    EXPECT_EQ(out[1].toString(), "Identification");
    EXPECT_EQ(out[2].toString(), "sin traducción");

    // Here the language goes as a number, while Traducir above sent it as text; both forms are
    // accepted. The answer is a flat array with one element per dictionary entry.
    ASSERT_EQ(client.Diccionario(Variant(VariantArray{Variant(2), Variant("VNmVadar")}), out, error), 0);
    EXPECT_EQ(out.arrayLength(), demo::englishDictionary().size());
    // One element that isn't a number, with no program after it, must give result 1 and a message
    // instead of an exception.
    EXPECT_EQ(client.Diccionario(Variant(VariantArray{Variant("dos")}), out, error), 1);
    EXPECT_FALSE(error.isEmpty());

    language::TranslateByAPI r;
    r.Text = QStringLiteral("Hola");
    // Calls the operation through the interface itself, at the full address the client object
    // worked out. The refusal travels in ExitCode of a normal answer, so a SOAP fault here would
    // break the test.
    const auto answer =
        language::IVWsZorvi(soap::Client(language::ivwsZorviDescription(), client.serviceUrl()))
            .TranslateByAPI(r);
    EXPECT_NE(answer.TranslateByAPIResult.value().ExitCode.value(), 0);
}

TEST_P(TranslationServiceWire, BadRequestsGetFaults) {
    const QUrl url(QStringLiteral("http://%1/soap/IVWsZorvi").arg(server->computerName()));
    const soap::HttpClient http;
    // One valid request is the base of most cases, each spoiling a single thing in it. The cases
    // built with replace() depend on the exact text written here: if the element name or the n1
    // prefix changed, nothing would be replaced, the request would stay valid and the case would
    // report "no fault".
    const QByteArray request =
        soap::writeEnvelope(language::GetEspecificactionByLenguage{QStringLiteral("2"), {}});
    // message is a fragment of the expected fault text. It contains accents, so it is decoded as
    // UTF-8 before the comparison.
    const struct {
        const char* name;
        QString action;
        QByteArray body;
        const char* message;
    } cases[] = {
        {"wrong action", QStringLiteral("http://tempuri.org/IVWsZorvi/Translate"), request, "no corresponde"},
        {"unknown element", QString(), QByteArray(request).replace("GetEspecificactionByLenguage", "Otra"),
         "no atiende <Otra>"},
        {"entities", QString(), "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"b\">]><x>&a;</x>", "DTD"},
        {"cut", QString(), request.left(request.size() / 2), "incompleto"},
        {"a second envelope after the first", QString(), request + request, "después del sobre SOAP"},
        {"text after the envelope", QString(), request + "basura", "después del sobre SOAP"},
        {"bad value", QString(),
         QByteArray(request).replace("<n1:LangId>2</n1:LangId>", "<n1:LangId><x/></n1:LangId>"),
         "se esperaba un valor"},
    };
    for (const auto& c : cases) {
        try {
            // Reading the reply as the normal response type is what turns a fault envelope into an
            // exception. Only soap::Fault is caught, so another kind of exception ends the whole
            // test and not just this case.
            soap::readEnvelope<language::GetEspecificactionByLenguageResponse>(
                http.post(url, c.action, c.body));
            ADD_FAILURE() << c.name << ": no fault";
        } catch (const soap::Fault& f) {
            // In SOAP 1.1 the Client code puts the blame on the request, which tells these
            // refusals apart from a failure inside the server.
            EXPECT_EQ(f.code(), "soap:Client") << c.name;
            EXPECT_TRUE(f.message().contains(QString::fromUtf8(c.message)))
                << c.name << ": " << f.message().toStdString();
        }
    }
}

// The whole answer to a GET of the description, sent with the given extra header lines.
QByteArray describeWith(int port, const QByteArray& headers) {
    // A raw socket sends the Host and forwarded headers exactly as given. Each line in headers
    // must end with CRLF, because the Connection line follows directly. The result includes the
    // status line and the response headers, not only the WSDL.
    RawSocket s(port);
    EXPECT_TRUE(s.send("GET /soap/IVWsZorvi?wsdl HTTP/1.1\r\n" + headers + "Connection: close\r\n\r\n"));
    QByteArray all;
    // "Connection: close" makes the server end the stream, and the resulting empty read leaves the
    // loop. The count caps the reads, so an endless answer can't hang the test.
    for (int i = 0; i < 200; ++i) {
        const QByteArray part = s.read(std::chrono::seconds(5));
        if (part.isEmpty()) break;
        all += part;
    }
    return all;
}

TEST_P(TranslationServiceWire, TheDescriptionsAddressIsTheServersOwnWhateverTheCallerSays) {
    const int port = server->server().port();
    const QByteArray own = QStringLiteral("http://127.0.0.1:%1/soap/IVWsZorvi").arg(port).toUtf8();
    for (const QByteArray& headers :
         {QByteArray("Host: atacante.example\r\n"),
          QByteArray(
              "Host: 127.0.0.1\r\nX-Forwarded-Host: atacante.example\r\nX-Forwarded-Proto: https\r\n")}) {
        const QByteArray wsdl = describeWith(port, headers);
        EXPECT_TRUE(wsdl.contains("location=\"" + own + "\"")) << wsdl.right(400).toStdString();
        // Searches the complete response, so the foreign name may appear neither in the WSDL nor
        // in a header.
        EXPECT_FALSE(wsdl.contains("atacante")) << headers.toStdString();
    }
    // a server told to trust its balancer takes the forwarded host, and nothing that is not one
    QString reason;
    // The setting is applied before the start, so this takes a server of its own, on the same kind
    // of database as the current parameter.
    auto behind = AppServerFixture::start(GetParam(), &reason,
                                          [](server::AppConfig& c) { c.trustForwardedHost = true; });
    ASSERT_TRUE(behind) << reason.toStdString();
    const int p = behind->server().port();
    // With the setting on, host, port and scheme all come from the forwarded headers:
    // balanceador.example:8443 with https gives an https location on port 8443.
    EXPECT_TRUE(describeWith(p,
                             "Host: x\r\nX-Forwarded-Host: balanceador.example:8443\r\nX-Forwarded-Proto: "
                             "https\r\n")
                    .contains("location=\"https://balanceador.example:8443/soap/IVWsZorvi\""));
    // The quote and "<" can't be part of a host name and would break the XML attribute. The server
    // falls back to its own address, and to http, as no forwarded scheme was sent.
    EXPECT_TRUE(
        describeWith(p, "Host: x\r\nX-Forwarded-Host: a\"b<c\r\n")
            .contains(QStringLiteral("location=\"http://127.0.0.1:%1/soap/IVWsZorvi\"").arg(p).toUtf8()));
}

INSTANTIATE_TEST_SUITE_P(Databases, TranslationServiceWire,
                         ::testing::Values(ServerDb::SQLite, ServerDb::PostgreSQL), serverDbName);

TEST(TranslationServiceHttps, TheRelativeAddressFollowsTheConnectionToHttps) {
    const HttpsCert& cert = HttpsCert::instance();
    // Without a usable certificate the test is skipped with the reason and doesn't count as
    // failed.
    if (!cert.ok) GTEST_SKIP() << cert.error.toStdString();
    QString reason;
    auto f = AppServerFixture::start(ServerDb::SQLite, &reason, [&](server::AppConfig& c) {
        c.tlsCertFile = cert.certFile;
        c.tlsKeyFile = cert.keyFile;
    });
    ASSERT_TRUE(f) << reason.toStdString();
    rpc::TransportSettings transport = rpc::TransportSettings::defaults();
    // The server's certificate is signed by a private CA, so the clients have to be told about it.
    // The same settings go to the connection, to fetch() and to the bound client, since none takes
    // them from another.
    transport.caFile = cert.caFile;
    rpc::DCOMConnection c;
    // The scheme in the computer name is what makes the connection use HTTPS, and the relative
    // service address then inherits it. Name, class id and transport are all set before Open().
    c.setComputerName(QStringLiteral("https://") + f->computerName());
    c.setServerGUID(QString::fromLatin1(rpc::ServerRegistry::kModuleClassId));
    c.setTransportSettings(transport);
    c.Open();
    Variant out;
    QString error;
    ASSERT_EQ(fetch(c, demo::kEnglish, out, error, transport), 0) << error.toStdString();
    EXPECT_TRUE(out[0].toString().contains(QStringLiteral("Payroll Types")));
    // the description the server gives names its HTTPS address, so a client bound through it works
    const auto bound =
        language::GetIVWsZorvi(true, QStringLiteral("https://%1/soap/IVWsZorvi?wsdl").arg(f->computerName()),
                               soap::HttpClient(transport));
    // The scheme checked is that of the address the bound client will call, not of the URL the
    // description was read from.
    EXPECT_EQ(bound->client().address().scheme(), "https");
    const auto answer =
        bound->GetEspecificactionByLenguage({QStringLiteral("2"), QStringLiteral("VNmVadar")});
    EXPECT_EQ(answer.GetEspecificactionByLenguageResult.value().ExitCode, 0);
    // without the private CA the certificate is refused, and the answer says so
    EXPECT_EQ(fetch(c, demo::kEnglish, out, error), 1);
    EXPECT_TRUE(error.startsWith(QStringLiteral("https://127.0.0.1:"))) << error.toStdString();
}

TEST(TranslationServiceNode, NodeClientBindsToTheServersWsdlAndGetsTheDictionary) {
    QString reason;
    // The npm package is optional on the machine running the tests, so its absence skips this
    // test.
    if (NodePeer::modules(&reason).isEmpty())
        GTEST_SKIP() << "sin el paquete soap de npm: " << reason.toStdString();
    AppServerFixture* s = sharedAppServer(ServerDb::SQLite, &reason);
    ASSERT_TRUE(s) << reason.toStdString();
    const QString wsdl = QStringLiteral("http://%1/soap/IVWsZorvi?wsdl").arg(s->computerName());
    const QJsonObject r =
        QJsonDocument::fromJson(
            NodePeer::run({QStringLiteral("call"), wsdl, QStringLiteral("GetEspecificactionByLenguage"),
                           QStringLiteral(R"({"LangId":"2","ProgramId":"VNmVadar"})")}))
            .object()
            .value("GetEspecificactionByLenguageResult")
            .toObject();
    // If Node prints nothing or something that isn't JSON, the chain above yields an empty object.
    // The default of -1 makes that fail, where toInt() alone would give 0 and pass as success.
    EXPECT_EQ(r.value("ExitCode").toInt(-1), 0);
    // Especification is a string that itself contains JSON. Searching with the quotes included
    // matches the whole entry, and also shows that the accent survived the trip through Node.
    EXPECT_TRUE(r.value("Especification").toString().contains(QStringLiteral("\"Tipos de Nómina\"")));
}
