// The translation client against answers that are not what they should be, from a real HTTP
// server in the test: each gives the client's failure answer (1, the element empty) and a clear
// message, within the time-out, and no entity is ever expanded.
#include "language/zorvi_client_object.h"
#include "platform/rpc/httplib_config.h"
#include "platform/soap/soap_envelope.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <thread>

using namespace veltra;
using namespace veltra::language;

namespace {

// The result is inserted as it stands, without escaping, so a case can pass elements or an entity
// reference.
std::string answerWith(const std::string& result) {
    return R"(<?xml version="1.0" encoding="utf-8"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>)"
           R"(<GetEspecificactionByLenguageResponse xmlns="http://tempuri.org/">)" +
           result + "</GetEspecificactionByLenguageResponse></s:Body></s:Envelope>";
}

// The document inside is well formed; the exit code 3 alone makes this answer a failure.
const std::string kExit3 = answerWith(
    R"(<GetEspecificactionByLenguageResult xmlns:a="http://schemas.datacontract.org/2004/07/Miravel.Zorvi.Common">)"
    R"(<a:Especification>{"texto":{}}</a:Especification><a:ExitCode>3</a:ExitCode></GetEspecificactionByLenguageResult>)");
const std::string kGood = answerWith(
    R"(<GetEspecificactionByLenguageResult xmlns:a="http://schemas.datacontract.org/2004/07/Miravel.Zorvi.Common">)"
    R"(<a:Especification>{"texto":{"traducciones":[]}}</a:Especification><a:ExitCode>0</a:ExitCode></GetEspecificactionByLenguageResult>)");

// Serves one fixed answer per path, without looking at the request, from a thread of its own on a
// free local port. The object must outlive the calls made to it.
class HostileServer {
  public:
    HostileServer() {
        const auto serve = [this](const char* path, int status, std::string body) {
            // Status and body are captured by value, because the handler runs long after serve has
            // returned.
            server_.Post(path, [status, body](const httplib::Request&, httplib::Response& res) {
                res.status = status;
                res.set_content(body, "text/xml; charset=utf-8");
            });
        };
        serve("/good", 200, kGood);
        serve("/exit3", 200, kExit3);
        // If expanded, a is 10 characters, b is 100 and c is 1000. The client must stop at the
        // document type declaration, before any of this happens.
        serve(
            "/entities", 200,
            R"(<?xml version="1.0"?><!DOCTYPE s:Envelope [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">)"
            R"(<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]>)" +
                answerWith(
                    R"(<GetEspecificactionByLenguageResult xmlns:a="http://schemas.datacontract.org/2004/07/Miravel.Zorvi.Common">)"
                    R"(<a:Especification>&c;</a:Especification><a:ExitCode>0</a:ExitCode></GetEspecificactionByLenguageResult>)"));
        // The last 30 bytes are the 22 of the Body and Envelope closing tags and 8 of the
        // response's own. The result element is still whole, with exit code 0, and must be refused
        // all the same.
        serve("/truncated", 200, kGood.substr(0, kGood.size() - 30));
        // The fault comes with status 500, and the client must report the fault's own text.
        serve("/fault", 500, soap::writeFaultEnvelope("Server", "Diccionario no disponible").toStdString());
        serve("/wrongns", 200,
              R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>)"
              R"(<GetEspecificactionByLenguageResponse xmlns="urn:otro"/></s:Body></s:Envelope>)");
        serve("/notxml", 200, "<html><body>Mantenimiento</body></html>");
        // The padding is 307200 bytes against the 262144 that fetch allows. A good answer follows
        // it, so size is the one thing wrong.
        serve("/big", 200, std::string(300 * 1024, ' ') + kGood);
        serve("/status404", 404, "no");
        // One space every 100 ms and no end. Data keeps arriving, so a limit on each single read
        // would not trip; the limit on the whole call has to. In 1500 ms about 15 bytes arrive,
        // far below the size limit.
        server_.Post("/endless", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/xml", [](size_t, httplib::DataSink& sink) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return sink.write(" ", 1);
            });
        });
        // Bound before the thread starts, so the port is known here. The constructor then waits
        // until the server runs, and a test can call it at once.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~HostileServer() {
        // Stopped first, since join waits for listen_after_bind to return; a thread still joinable
        // when destroyed would end the program.
        server_.stop();
        thread_.join();
    }
    QString url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
    }

  private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

struct Fetch {
    int code;
    Variant out;
    QString error;
};

// Makes one call with tight limits, so the endless and oversized answers fail soon. The code, the
// output and the message are kept together for the checks.
Fetch fetch(const QString& url) {
    TZORVIClientObject c(url);
    soap::SoapLimits limits;
    limits.callTimeoutMs = 1500;
    limits.maxAnswerBytes = 256 * 1024;
    c.setHttpClient(soap::HttpClient(rpc::TransportSettings::defaults(), limits));
    Fetch f;
    f.code = c.Especificacion(Variant(VariantArray{Variant(2), Variant("VNmVadar")}), f.out, f.error);
    return f;
}

}  // namespace

TEST(ZorviClientAnswers, AGoodAnswerGivesTheDocument) {
    HostileServer s;
    const Fetch f = fetch(s.url("/good"));
    EXPECT_EQ(f.code, 0) << f.error.toStdString();
    // Fatal, because the next line indexes the array.
    ASSERT_EQ(f.out.arrayLength(), 1);
    EXPECT_EQ(f.out[0].toString(), R"({"texto":{"traducciones":[]}})");
    EXPECT_TRUE(f.error.isEmpty());
}

TEST(ZorviClientAnswers, ANonZeroExitCodeIsAFailureWithAnEmptyElement) {
    HostileServer s;
    const Fetch f = fetch(s.url("/exit3"));
    EXPECT_NE(f.code, 0);
    ASSERT_EQ(f.out.arrayLength(), 1);
    // The answer did carry a document, but with a non-zero code the caller gets the one-element
    // array with nothing in it.
    EXPECT_TRUE(f.out[0].isUnassigned());
}

TEST(ZorviClientAnswers, HostileAnswersFailWithAClearMessage) {
    HostileServer s;
    const struct {
        const char* path;
        const char* message;
    } cases[] = {
        {"/entities", "DTD"},
        {"/truncated", "incompleto"},
        {"/fault", "Diccionario no disponible"},
        {"/wrongns", "urn:otro"},
        {"/notxml", "no es un sobre SOAP"},
        {"/big", "excede el tamaño permitido"},
        {"/endless", "no terminó de llegar"},
        {"/status404", "HTTP 404"},
        {"/nothing-here", "HTTP 404"},
    };
    // "/status404" has a handler and "/nothing-here" has none, so the second 404 is the server's
    // own; both must read the same to the caller.
    for (const auto& c : cases) {
        QElapsedTimer clock;
        clock.start();
        const Fetch f = fetch(s.url(c.path));
        EXPECT_EQ(f.code, 1) << c.path;
        EXPECT_TRUE(f.error.contains(QString::fromUtf8(c.message)))
            << c.path << ": " << f.error.toStdString();
        // A wrong array shape ends the test, as the element is read next. The other checks let the
        // remaining cases run.
        ASSERT_EQ(f.out.arrayLength(), 1) << c.path;
        EXPECT_TRUE(f.out[0].isUnassigned()) << c.path;
        // Far above the 1500 ms call limit: this catches a client that hangs without failing on a
        // slow machine.
        EXPECT_LT(clock.elapsed(), 20000) << c.path;
    }
}

TEST(ZorviClientAnswers, AnUnreachableServiceFailsWithItsAddress) {
    quint16 port = 0;
    {
        httplib::Server probe;
        port = quint16(probe.bind_to_any_port("127.0.0.1"));
    }
    const Fetch f = fetch(QStringLiteral("http://127.0.0.1:%1/soap").arg(port));
    EXPECT_EQ(f.code, 1);
    // The message must name host and port, so that whoever reads it can tell which address failed.
    EXPECT_TRUE(f.error.contains(QStringLiteral("127.0.0.1:%1").arg(port))) << f.error.toStdString();
}

TEST(ZorviClientAddress, ARelativeAddressFollowsTheApplicationServer) {
    TZORVIClientObject c(QStringLiteral("/soap/IVWsZorvi"));
    EXPECT_TRUE(c.serviceUrl().isRelative());
    c.setAppServer(rpc::Endpoint::parse(QStringLiteral("srv.example:7443"), true));
    // Host and port come from the endpoint and the path from the relative address. The endpoint
    // was parsed with true, and the result is https.
    EXPECT_EQ(c.serviceUrl().toString(), "https://srv.example:7443/soap/IVWsZorvi");
    // An absolute address is used as it stands, though an application server is still set.
    c.setURL(QStringLiteral("http://otro:80/x"));
    EXPECT_EQ(c.serviceUrl().toString(), "http://otro:80/x");
    QString error;
    Variant out;
    // This object was given no application server, so its relative address cannot be completed and
    // the call gives 1 with a message.
    EXPECT_EQ(TZORVIClientObject(QStringLiteral("/soap/IVWsZorvi")).Especificacion(Variant(), out, error), 1);
    EXPECT_TRUE(error.contains(QStringLiteral("no indica el servidor"))) << error.toStdString();
}
