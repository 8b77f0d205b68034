// Our SOAP code against a toolkit we did not write (npm's `soap`): a Node server of our own WSDL
// for IVWsZorvi serves a dictionary to TZORVIClientObject; Node servers of the document services
// exchange every record kind with our clients; Node's client round-trips the same records through
// a Node server of our document-service WSDL (the contract is well-formed and binds).
#include "language/zorvi_client_object.h"
#include "notes/document_services.h"
#include "platform/soap/soap_wsdl.h"
#include "soap/soap_peer.h"

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QJsonObject>

using namespace veltra;
using namespace veltra::test;

namespace {

// The file is closed when f goes out of scope, before the caller has the path, so a peer started
// with it reads the whole content. Writing the same name again replaces the old content.
QString writeFile(const QString& name, const QByteArray& content) {
    const QString path = QDir(tempDir(QStringLiteral("soap-peer"))).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

// Skips its tests when the npm package cannot be had, and owns the Node process a test starts with
// serve(). Call serve() before url(), which needs the port the peer printed.
class NodePeerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QString reason;
        if (NodePeer::modules(&reason).isEmpty())
            GTEST_SKIP() << "sin el paquete soap de npm: " << reason.toStdString();
    }
    void TearDown() override {
        // Null when the test was skipped, or when it uses NodePeer::run and starts no server.
        if (server) {
            // Closing the peer's input tells it that no more is coming. It has 5 seconds to leave
            // by itself and is killed after that; the last wait lets the process end before its
            // object is destroyed.
            server->closeWriteChannel();
            if (!server->waitForFinished(5000)) server->kill();
            server->waitForFinished();
        }
    }
    // Returns void because gtest's fatal assertions need it.
    void serve(const QStringList& args) {
        QString reason;
        server = NodePeer::serve(args, &port, &reason);
        ASSERT_TRUE(server) << reason.toStdString();
    }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
    }
    std::unique_ptr<QProcess> server;
    int port = 0;
};

// Gives all the fields a value, so that a record can be followed through a whole exchange. The
// tests call it again for the expected values.
notes::T_INFO_FILE2 infoFile() {
    notes::T_INFO_FILE2 i;
    i.CODIGO_EMPRESA = 2;
    i.CODIGO_MODULO = QStringLiteral("NM");
    i.CODIGO_PROGRAMA = QStringLiteral("VNmVadar");
    i.EXTENSION = QStringLiteral("pdf");
    i.FECHA_DIGITALIZACION = QStringLiteral("2024-03-15");
    i.FECHA_PRODUCCION = QStringLiteral("2024-03-14");
    i.IDENTIFICACION_EMPLEADO = 80123456789LL;  // beyond 32 bits
    i.IP = QStringLiteral("127.0.0.1");
    i.MAQUINA = QStringLiteral("puesto-1");
    // Accented letters here and markup characters in the next text field, so that encoding and
    // escaping are both tried on the way there and back.
    i.NOMBRE_ARCHIVO = QStringLiteral("desprendible ñandú.pdf");
    i.NOMBRE_PRESENTACION = QStringLiteral("Desprendible <marzo> & abril");
    i.NUMERO_FOLIOS = 3;
    i.REGISTRO = 41;
    i.TIPO_DOCUMENTO = 1;
    i.USUARIO = QStringLiteral("NOMINA");
    return i;
}

// The peer answers some operations with the arguments it read, as JSON inside DESCRIPCION_SALIDA.
// Without a description the result is an empty object, and the checks on its fields fail in the
// ordinary way.
QJsonObject received(const notes::T_SALIDA2& s) {
    return QJsonDocument::fromJson(s.DESCRIPCION_SALIDA.value_or(QString()).toUtf8()).object();
}

}  // namespace

TEST_F(NodePeerTest, ZorviClientFetchesADictionaryFromANodeServerOfOurWsdl) {
    // The address in the contract is a filler. The client is given the real one, with the port the
    // peer chose, further down.
    const QString wsdl =
        writeFile(QStringLiteral("zorvi.wsdl"),
                  soap::generateWsdl(*language::ivwsZorviDescription(), QStringLiteral("http://x/")));
    const QString doc =
        QStringLiteral(R"({"texto":{"traducciones":[{"original":"Aceptar","traducido":"Accept"}]}})");
    // The contract and the dictionary reach the peer as files named on its command line, so both
    // must be written before it starts.
    serve({QStringLiteral("zorvi"), wsdl, writeFile(QStringLiteral("dictionary.json"), doc.toUtf8())});
    language::TZORVIClientObject client(url(QStringLiteral("/SVWsZorvi.svc/soap")).toString());

    Variant out;
    QString error;
    ASSERT_EQ(client.Especificacion(Variant(VariantArray{Variant(2), Variant("VNmVadar")}), out, error), 0)
        << error.toStdString();
    // Compared as text, not as parsed JSON, so the document has to arrive character for character.
    EXPECT_EQ(out[0].toString(), doc);

    // The same call with 1 in place of 2 as the first value fails.
    EXPECT_NE(client.Especificacion(Variant(VariantArray{Variant(1), Variant("VNmVadar")}), out, error), 0);
    // The variable still held the dictionary from the first call; a failure must clear it.
    EXPECT_TRUE(out[0].isUnassigned());

    // any-type arrays both ways, as the web-service platform types them
    const VariantArray values{Variant("texto ñ"), Variant(42), Variant(2.5), Variant(true),
                              Variant(std::int64_t(80123456789LL))};
    // Text, a 32-bit integer, a fraction, a boolean and a 64-bit integer. The peer can read each
    // properly only if its type is sent along.
    ASSERT_EQ(client.Traducir(Variant(values), out, error), 0) << error.toStdString();
    ASSERT_EQ(out.arrayLength(), values.size());
    // the peer answers each value as the text its toolkit read it as
    const QStringList read{"texto ñ", "42", "2.5", "true", "80123456789"};
    // The expected texts are paired with the values by position, so a value added to one list
    // needs its text in the other.
    for (int i = 0; i < values.size(); ++i) EXPECT_EQ(out[i].toString(), read[i]) << i;

    // Code 4 and its message are the peer's own, passed on unchanged; the failures of transport or
    // format in the tests of hostile answers give 1.
    EXPECT_EQ(client.Diccionario(Variant(VariantArray{Variant(2)}), out, error), 4);
    EXPECT_EQ(error, "sin diccionario");
}

TEST_F(NodePeerTest, DocumentServicesExchangeEveryRecordWithANodeServer) {
    const QString mtom =
        writeFile(QStringLiteral("mtom.wsdl"),
                  soap::generateWsdl(*notes::mtomServiceDescription(), QStringLiteral("http://x/")));
    const QString httprio =
        writeFile(QStringLiteral("httprio.wsdl"),
                  soap::generateWsdl(*notes::httprioServiceDescription(), QStringLiteral("http://x/")));
    // One Node process serves both contracts, each under its own path.
    serve({QStringLiteral("documents"), mtom, httprio});
    const notes::IMTOMServiceManager store(url(QStringLiteral("/mtom")));
    const notes::IHTTPRIOServiceManager integration(url(QStringLiteral("/httprio")));
    // The length counts 8 characters of heading, a zero byte, 0xff, a space and the two UTF-8
    // bytes of ñ: 13. It must be given because of the zero byte.
    const QByteArray bytes("%PDF-1.4\x00\xff ñ", 13);

    notes::ObjectFileMTOM m;
    // The values go to the members in the order of their declaration. The checks below on the
    // second, sixth and seventh would show a shift.
    m.InfoFile = notes::T_FILE_DATABASE2{1,
                                         QStringLiteral("a.pdf"),
                                         QStringLiteral("g-1"),
                                         QStringLiteral("k"),
                                         QStringLiteral("VNmVadar"),
                                         QStringLiteral("NM_ACUMU"),
                                         2};
    m.InfoMessage = notes::T_SALIDA2{0, QStringLiteral("bien")};
    m.ObjectFile = bytes;
    const notes::ObjectFileMTOM mBack = store.LoadFileOnNativeStorage(m);
    // Fatal, because both records are dereferenced next.
    ASSERT_TRUE(mBack.InfoFile && mBack.InfoMessage);
    EXPECT_EQ(mBack.InfoFile->FILE_, "a.pdf");
    EXPECT_EQ(mBack.InfoFile->TABLA, "NM_ACUMU");
    EXPECT_EQ(mBack.InfoFile->Tipo, 2);
    EXPECT_EQ(mBack.InfoMessage->DESCRIPCION_SALIDA, "bien");
    EXPECT_EQ(mBack.ObjectFile, bytes);

    notes::ObjectFileSOAP s;
    s.InfoFile = infoFile();
    // The code is set and the description left unassigned, to see below that it stays so after the
    // round trip.
    s.InfoMessage = notes::T_SALIDA2{5, std::nullopt};
    s.ObjectFile = bytes;
    s.OptionsFile = notes::T_OPTIONS::SaveToDataService;
    const notes::ObjectFileSOAP sBack = store.LoadFileInServer(s);
    ASSERT_TRUE(sBack.InfoFile);
    EXPECT_EQ(sBack.InfoFile->IDENTIFICACION_EMPLEADO, 80123456789LL);
    EXPECT_EQ(sBack.InfoFile->NOMBRE_ARCHIVO, infoFile().NOMBRE_ARCHIVO);
    EXPECT_EQ(sBack.InfoFile->NOMBRE_PRESENTACION, infoFile().NOMBRE_PRESENTACION);
    EXPECT_EQ(sBack.InfoFile->USUARIO, "NOMINA");
    EXPECT_EQ(sBack.InfoMessage->CODIGO_SALIDA, 5);
    EXPECT_FALSE(sBack.InfoMessage->DESCRIPCION_SALIDA) << "an element never assigned is never sent";
    EXPECT_EQ(sBack.OptionsFile, notes::T_OPTIONS::SaveToDataService);
    EXPECT_EQ(sBack.ObjectFile, bytes);

    // The next three operations each take a different key record in the same P_KEY_FILE argument.
    // The field names in the peer's JSON show that it recognised which one was sent.
    const QJsonObject key =
        received(store.GetFileNameFromDataBaseW(notes::T_KEY_FILE2{10, 1, QStringLiteral("VNmVadar"), 3, 4}))
            .value("P_KEY_FILE")
            .toObject();
    // Read through a QVariant because it also converts numeric text; QJsonValue's own toInt would
    // give 0 if the toolkit had kept the number as a string.
    EXPECT_EQ(key.value("CODIGO_EMPLEADO").toVariant().toInt(), 10);
    EXPECT_EQ(key.value("CODIGO_PROGRAMA").toString(), "VNmVadar");
    EXPECT_EQ(key.value("REGISTRO").toVariant().toInt(), 4);
    const QJsonObject header =
        received(store.GetFileNameFromGuidW(notes::T_KEY_HEADER_ATACHMENT2{1, QStringLiteral("g-2")}))
            .value("P_KEY_FILE")
            .toObject();
    EXPECT_EQ(header.value("GUID").toString(), "g-2");
    const QJsonObject detail =
        received(store.DropFileOnNativeStorageW(notes::T_KEY_DETAIL_ATACHMENT2{1, 2, 3}))
            .value("P_KEY_FILE")
            .toObject();
    // The third value of the record is the header, so 3 shows that the order was kept.
    EXPECT_EQ(detail.value("HEADER").toVariant().toInt(), 3);
    const notes::T_SALIDA2 settings =
        store.SetDBConnectionAppSettings(QStringLiteral("c"), QStringLiteral("p"));
    EXPECT_EQ(settings.CODIGO_SALIDA, 2);
    // The peer must see the second argument as the provider: two plain strings could be swapped
    // without any type error.
    EXPECT_EQ(received(settings).value("PROVIDER").toString(), "p");
    EXPECT_EQ(store.IsServiceOnline().CODIGO_SALIDA, 0);
    // This operation returns a bare string, not a record; the peer puts the operation's name in
    // it, which shows that the call reached the right one.
    EXPECT_EQ(store.GetFileFromNativeStorage(), "archivo:GetFileFromNativeStorage");

    // InfoMessage and ObjectFile stay unassigned, so the record is sent incomplete and must still
    // be accepted.
    notes::ObjectFileSOAPHttprio h;
    h.InfoFile = infoFile();
    h.OptionsFile = notes::T_OPTIONS::SaveAll;
    const QJsonObject file =
        received(integration.LoadInIntegrationServer(h)).value("P_ObjectFileSOAP").toObject();
    EXPECT_EQ(file.value("OptionsFile").toString(), "SaveAll");
    EXPECT_EQ(file.value("InfoFile").toObject().value("MAQUINA").toString(), "puesto-1");
    EXPECT_EQ(integration.GetInterfaceInstalledOnServer(), 7);
}

// None of our clients takes part here: Node is on both sides, and what is tried is the generated
// contract.
TEST_F(NodePeerTest, NodeClientRoundTripsTheRecordsThroughANodeServerOfOurWsdl) {
    const QString mtom =
        writeFile(QStringLiteral("mtom.wsdl"),
                  soap::generateWsdl(*notes::mtomServiceDescription(), QStringLiteral("http://x/")));
    const QString httprio =
        writeFile(QStringLiteral("httprio.wsdl"),
                  soap::generateWsdl(*notes::httprioServiceDescription(), QStringLiteral("http://x/")));
    // run() waits for the script to end and raises its error output on a non-zero exit, which
    // fails the test. The JSON has one entry per operation; output that is not JSON gives an empty
    // object and the checks below fail.
    const QJsonObject r =
        QJsonDocument::fromJson(NodePeer::run({QStringLiteral("roundtrip"), mtom, httprio})).object();
    const QJsonObject m = r.value("LoadFileOnNativeStorage").toObject();
    // On the wire the element is FILE; the underscore of FILE_ exists only in the C++ member.
    EXPECT_EQ(m.value("InfoFile").toObject().value("FILE").toString(), "a.pdf");
    EXPECT_EQ(m.value("InfoMessage").toObject().value("DESCRIPCION_SALIDA").toString(), "bien");
    const QJsonObject s = r.value("LoadFileInServer").toObject();
    EXPECT_EQ(s.value("OptionsFile").toString(), "SaveToDataService");
    EXPECT_EQ(s.value("InfoFile").toObject().value("USUARIO").toString(), "NOMINA");
    // The bytes are chosen in the script, so the two answers are compared with each other.
    EXPECT_EQ(s.value("ObjectFile").toString(), m.value("ObjectFile").toString());
    // The toolkit wraps each result in an element named after the operation plus "Result". It must
    // be an object: a T_SALIDA read as a record and not as plain text.
    for (const char* op : {"GetFileNameFromDataBaseW", "GetFileNameFromGuidW", "DropFileOnNativeStorageW",
                           "SetDBConnectionAppSettings", "IsServiceOnline"})
        EXPECT_TRUE(r.value(op).toObject().value(QString::fromLatin1(op) + "Result").isObject()) << op;
    // A plain integer, not a record. toInt gives 0 for text, so the toolkit must have read it as a
    // number from the type in the contract.
    EXPECT_EQ(r.value("GetInterfaceInstalledOnServer")
                  .toObject()
                  .value("GetInterfaceInstalledOnServerResult")
                  .toInt(),
              7);
}
