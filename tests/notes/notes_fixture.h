// What the notes tests share: one application server with the notes' functions per database
// kind, a session of a demo user on company 1, and a clean notes table for each test.
#pragma once

#include "platform/db/connection.h"
#include "support/notes_server.h"

#include <gtest/gtest.h>

namespace veltra::test {

inline std::map<ServerDb, std::unique_ptr<AppServerFixture>>& notesServers() {
    static std::map<ServerDb, std::unique_ptr<AppServerFixture>> servers;
    return servers;
}
// The servers stop while the Qt application object still lives.
class NotesServersEnvironment : public ::testing::Environment {
  public:
    void TearDown() override { notesServers().clear(); }
};
inline ::testing::Environment* const notesServersEnvironment =
    ::testing::AddGlobalTestEnvironment(new NotesServersEnvironment);

inline AppServerFixture* notesServer(ServerDb kind, QString* reason) {
    auto& servers = notesServers();
    static std::map<ServerDb, QString> reasons;
    auto it = servers.find(kind);
    if (it == servers.end()) {
        useBuildLibraries();
        it = servers.emplace(kind, startNotesServer(kind, QString(), &reasons[kind])).first;
    }
    if (!it->second) *reason = reasons[kind];
    return it->second.get();
}

class NotesTest : public ::testing::TestWithParam<ServerDb> {
  protected:
    void SetUp() override {
        QString reason;
        server = notesServer(GetParam(), &reason);
        if (!server) GTEST_SKIP() << reason.toStdString();
        db = std::make_unique<db::Connection>(db::DatabaseUrl::parse(server->databaseUrl()));
        db->execute("DELETE FROM GN_NFILE");
        db->execute("DELETE FROM GN_NOTAS");
        db->execute("DELETE FROM GN_NUNOT");
        supervis = server->session("SUPERVIS", 1);
        nomina = server->session("NOMINA", 1);
    }
    int count(const QString& sql) { return db->scalar(sql).toInt(); }

    AppServerFixture* server = nullptr;
    std::unique_ptr<db::Connection> db;
    std::unique_ptr<rpc::DCOMConnection> supervis, nomina;
};

}  // namespace veltra::test
