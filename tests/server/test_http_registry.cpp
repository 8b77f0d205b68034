#include "controls/s_dcom_connection.h"
#include "platform/rpc/server_registry.h"

#include <gtest/gtest.h>

using namespace veltra;

TEST(ServerRegistry, moduleClassesAreRegistered) {
    auto& r = rpc::ServerRegistry::instance();
    EXPECT_EQ(r.progIdOf(QUuid::fromString(QStringLiteral("{1C7F15C2-405B-4E5B-96BE-C2565FC0CB30}"))),
              QStringLiteral("VNmVadar.VNmVadarDmr"));
    EXPECT_EQ(rpc::guidText(*r.classIdOf(QStringLiteral("vnmvadarbd.vnmvadar"))),
              QStringLiteral("{DFA51EE0-7AB7-4E8D-88C1-3AB47D8A7F8D}"));
    EXPECT_FALSE(r.classIdOf(QStringLiteral("Otro.Servidor")).has_value());
}

TEST(SDCOMConnection, secondIdentityFollowsTheRegistry) {
    SDCOMConnection c;
    c.SetServerName(QStringLiteral("VNmVadarBD.VNmVadar"));
    EXPECT_EQ(c.ServerGUIDNet(), QStringLiteral("{DFA51EE0-7AB7-4E8D-88C1-3AB47D8A7F8D}"));
    c.SetServerName(QStringLiteral("No.Registrado"));
    EXPECT_EQ(c.ServerGUIDNet(), QString());
    EXPECT_EQ(c.ServerNameNet(), QStringLiteral("No.Registrado"));
    c.SetServerGUID(QStringLiteral("{1c7f15c2-405b-4e5b-96be-c2565fc0cb30}"));
    EXPECT_EQ(c.ServerNameNet(), QStringLiteral("VNmVadar.VNmVadarDmr"));
    EXPECT_EQ(c.ServerGUIDNet(), QStringLiteral("{1C7F15C2-405B-4E5B-96BE-C2565FC0CB30}"));
    c.SetServerGUID(QString());
    EXPECT_EQ(c.ServerGUIDNet(), QString());
    c.SetPublicKeyToken(QStringLiteral("7c48e05f9d13ab6e"));
    EXPECT_EQ(c.PublicKeyToken(), QStringLiteral("7c48e05f9d13ab6e"));
    // the inherited identity is apart
    c.setServerName(QStringLiteral("VNmVadar.VNmVadarDmr"));
    EXPECT_EQ(c.ServerGUID(), QStringLiteral("{1C7F15C2-405B-4E5B-96BE-C2565FC0CB30}"));
}

TEST(SDCOMConnection, failureTextNamesConnectionComputerAndServer) {
    EXPECT_EQ(
        SDCOMConnection::connectionFailureText(QStringLiteral("DCOMCnction"), QString(),
                                               QStringLiteral("VNmVadar.VNmVadarDmr"),
                                               QStringLiteral("sin red")),
        QStringLiteral("SDCOM DCOMCnction. Non successful connection Server!\r\rComputerName: LocalMachine\r"
                       "Server Name: VNmVadar.VNmVadarDmr\r\rError message:\rsin red"));
    SDCOMConnection c(QStringLiteral("Cnx"));
    try {
        c.SetConnected(true);  // no server class at all
        FAIL() << "must raise";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("SDCOM Cnx. Non successful connection Server!\r\r"
                           "ComputerName: LocalMachine\rServer Name: \r\rError message:\r")))
            << e.message().toStdString();
    }
}
