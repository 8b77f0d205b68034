#include "platform/error.h"
#include "platform/mail/smtp_client.h"
#include "support/smtp_peer.h"
#include "support/testenv.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

using namespace veltra;
using namespace veltra::mail;
using veltra::test::SmtpPeer;
using veltra::test::SmtpPeerOptions;

namespace {

SmtpSettings settingsFor(const SmtpPeer& peer, Security security, Authentication auth) {
    SmtpSettings s;
    s.host = "127.0.0.1";
    s.port = peer.port();
    s.security = security;
    s.authentication = auth;
    s.user = "nomina@empresa.test";
    s.password = "clave-de-prueba";
    s.caFile = peer.caFile();
    s.timeoutSeconds = 20;
    return s;
}

Message statement(const QString& attachment = {}) {
    Message m;
    m.fromAddress = "nomina@empresa.test";
    m.fromName = "Nómina Zevez";
    m.to = {"ana.perez@empresa.test"};
    m.subject = "Colilla de pago — diciembre";
    m.body = "Señora Ana:\nAdjuntamos su colilla.\n";
    if (!attachment.isEmpty()) m.attachments = {{attachment, QString()}};
    return m;
}

QString writeFile(const QString& name, const QByteArray& content) {
    QString path = QDir(veltra::test::tempDir("mail")).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

// The decoded content of the first attachment part of a received message.
QByteArray attachmentOf(const QByteArray& raw) {
    int at = raw.indexOf("Content-Disposition: attachment");
    if (at < 0) return {};
    int start = raw.indexOf("\r\n\r\n", at);
    int end = raw.indexOf("\r\n--", start);
    return QByteArray::fromBase64(raw.mid(start + 4, end - start - 4).replace("\r\n", ""));
}

#define REQUIRE_PEER(peer) \
    if (!(peer).started()) GTEST_FAIL() << (peer).error().toStdString()

}  // namespace

TEST(SmtpClient, SendsUtf8MessageWithAttachmentInClear) {
    SmtpPeer peer;
    REQUIRE_PEER(peer);
    const QByteArray pdf = "%PDF-1.4\n" + QByteArray(5000, 'x') + "\n%%EOF\n";
    SmtpClient client(settingsFor(peer, Security::None, Authentication::None));
    client.send(statement(writeFile("colilla 1001.pdf", pdf)));

    auto mails = peer.messages();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].from, "nomina@empresa.test");
    EXPECT_EQ(mails[0].to, QStringList{"ana.perez@empresa.test"});
    EXPECT_TRUE(
        mails[0].raw.contains("Subject: " + encodeHeaderWord("Colilla de pago — diciembre").toUtf8()));
    EXPECT_TRUE(mails[0].raw.contains("From: =?UTF-8?B?" + QString("Nómina Zevez").toUtf8().toBase64()));
    EXPECT_TRUE(mails[0].raw.contains("charset=UTF-8"));
    EXPECT_TRUE(mails[0].raw.contains("Se=C3=B1ora Ana:"));
    EXPECT_TRUE(mails[0].raw.contains("filename=\"colilla 1001.pdf\""));
    EXPECT_EQ(attachmentOf(mails[0].raw), pdf);
}

struct SaslCase {
    const char* name;
    QStringList offered;
    const char* expected;
};

class SmtpSasl : public ::testing::TestWithParam<SaslCase> {};

TEST_P(SmtpSasl, UsesTheFirstPreferredMechanismTheServerOffersOverStartTls) {
    SmtpPeerOptions o;
    o.startTls = true;
    o.user = "nomina@empresa.test";
    o.password = "clave-de-prueba";
    o.mechanisms = GetParam().offered;
    SmtpPeer peer(o);
    REQUIRE_PEER(peer);
    SmtpClient client(settingsFor(peer, Security::StartTls, Authentication::Sasl));
    client.send(statement());
    EXPECT_EQ(client.usedMechanism(), GetParam().expected);
    auto mails = peer.messages();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_TRUE(mails[0].tls);
    EXPECT_EQ(mails[0].mechanism, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Mechanisms, SmtpSasl,
                         ::testing::Values(SaslCase{"all", {"PLAIN", "LOGIN", "CRAM-MD5"}, "CRAM-MD5"},
                                           SaslCase{"plainAndLogin", {"LOGIN", "PLAIN"}, "PLAIN"},
                                           SaslCase{"loginOnly", {"LOGIN"}, "LOGIN"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SmtpClient, DefaultAuthenticationIsLogin) {
    SmtpPeerOptions o;
    o.startTls = true;
    o.user = "nomina@empresa.test";
    o.password = "clave-de-prueba";
    SmtpPeer peer(o);
    REQUIRE_PEER(peer);
    SmtpClient client(settingsFor(peer, Security::StartTls, Authentication::Login));
    client.send(statement());
    auto mails = peer.messages();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].mechanism, "LOGIN");
    EXPECT_EQ(mails[0].user, "nomina@empresa.test");
}

TEST(SmtpClient, StartTlsWithoutAuthentication) {
    SmtpPeerOptions o;
    o.startTls = true;
    SmtpPeer peer(o);
    REQUIRE_PEER(peer);
    SmtpClient client(settingsFor(peer, Security::StartTls, Authentication::None));
    client.send(statement());
    auto mails = peer.messages();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_TRUE(mails[0].tls);
}

TEST(SmtpClient, ConnectionFailuresNameTheServer) {
    SmtpPeerOptions o;
    o.startTls = true;
    o.user = "nomina@empresa.test";
    o.password = "otra";
    SmtpPeer peer(o);
    REQUIRE_PEER(peer);

    struct Case {
        const char* what;
        SmtpSettings settings;
    };
    SmtpSettings wrongPassword = settingsFor(peer, Security::StartTls, Authentication::Login);
    SmtpSettings untrusted = wrongPassword;
    untrusted.caFile.clear();  // the system roots do not know the test's certificate
    SmtpSettings nobody = wrongPassword;
    nobody.port = 1;  // nothing listens there
    for (const Case& c : {Case{"wrong password", wrongPassword}, Case{"untrusted certificate", untrusted},
                          Case{"no server", nobody}}) {
        SmtpClient client(c.settings);
        try {
            client.send(statement());
            ADD_FAILURE() << c.what << ": no error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().startsWith("Imposible conectar con el servidor \"127.0.0.1\"\r"))
                << c.what;
            EXPECT_GT(e.message().size(), 40) << c.what << ": the underlying message is missing";
        }
    }
    EXPECT_TRUE(peer.messages().isEmpty());
}

TEST(SmtpClient, RefusedRecipientIsASendFailure) {
    SmtpPeerOptions o;
    o.refuse = {"nadie@empresa.test"};
    SmtpPeer peer(o);
    REQUIRE_PEER(peer);
    SmtpClient client(settingsFor(peer, Security::None, Authentication::None));
    Message m = statement();
    m.to = {"nadie@empresa.test"};
    try {
        client.send(m);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_FALSE(e.message().startsWith("Imposible conectar"));
        EXPECT_TRUE(e.message().contains("550")) << e.message().toStdString();
    }
    EXPECT_TRUE(peer.messages().isEmpty());
}

TEST(SmtpClient, MissingAttachmentNamesTheFile) {
    SmtpPeer peer;
    REQUIRE_PEER(peer);
    SmtpClient client(settingsFor(peer, Security::None, Authentication::None));
    try {
        client.send(statement("/no/existe/colilla.pdf"));
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains("/no/existe/colilla.pdf"));
    }
}

TEST(SmtpSaslChoice, FollowsThePreferenceAmongWhatLibcurlSpeaks) {
    struct Case {
        QStringList offered;
        QString expected;
    } cases[] = {
        {{"LOGIN", "PLAIN", "DIGEST-MD5", "CRAM-MD5"}, "CRAM-MD5"},
        {{"LOGIN", "DIGEST-MD5"}, "DIGEST-MD5"},
        {{"CRAM-SHA1", "PLAIN"}, "PLAIN"},  // no CRAM-SHA1 in libcurl
        {{"SKEY", "OTP", "LOGIN"}, "LOGIN"},
        {{"ANONYMOUS"}, ""},
        {{"xoauth2", "login"}, "LOGIN"},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseSaslMechanism(c.offered), c.expected) << c.offered.join(' ').toStdString();
}
