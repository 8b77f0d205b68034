// The same database tests on SQLite and on the tests' own PostgreSQL server.
#pragma once

#include "platform/db/connection.h"
#include "support/postgres_server.h"
#include "support/testenv.h"

#include <gtest/gtest.h>
#include <QAtomicInt>

namespace veltra::test {

enum class DbKind { SQLite, PostgreSQL };

inline std::string dbKindName(const ::testing::TestParamInfo<DbKind>& info) {
    return info.param == DbKind::SQLite ? "SQLite" : "PostgreSQL";
}

// A fresh database per test; skips the PostgreSQL cases when the server cannot run here.
class DbTest : public ::testing::TestWithParam<DbKind> {
  protected:
    void SetUp() override {
        static QAtomicInt n;
        const int id = n.fetchAndAddRelaxed(1);
        if (GetParam() == DbKind::SQLite) {
            url = QStringLiteral("sqlite:") + tempDir(QStringLiteral("db")) + QStringLiteral("/test.db");
        } else {
            PostgresServer& pg = PostgresServer::instance();
            if (!pg.available()) GTEST_SKIP() << pg.reason().toStdString();
            url = pg.createDatabase(QStringLiteral("dbtest_%1").arg(id));
            ASSERT_FALSE(url.isEmpty()) << pg.reason().toStdString();
        }
    }
    QString url;
};

}  // namespace veltra::test
