// Attacks on the application server that once got through: bodies over the limit sent chunked or
// compressed, client statements that hide a second statement from the one-statement check or
// leave something behind on the reader's connection, and SQLite functions that hand out memory
// addresses. Each case is the attack as a client would send it.
#include "platform/rpc/httplib_config.h"
#include "platform/rpc/wire_message.h"
#include "support/appserver_fixture.h"
#include "test_http_fixture.h"

#include "platform/db/connection.h"

namespace veltra::test {
namespace {

using data::FieldType;

// ---- bodies over the limit -------------------------------------------------------------------

constexpr std::size_t kLimit = 64 * 1024;

std::string loginBody(std::size_t padding) {
    rpc::Request r;
    r.method = QStringLiteral("ProgramLogin");
    r.args = {Variant(VariantArray{Variant(QString(int(padding), QLatin1Char('x')))}), Variant(), Variant()};
    const QByteArray b = rpc::encodeRequest(r);
    return std::string(b.constData(), size_t(b.size()));
}

// zlib's stream of the bytes (what "Content-Encoding: deflate" carries).
std::string deflated(const std::string& bytes) {
    const QByteArray z = qCompress(QByteArray::fromStdString(bytes), 9);
    return z.mid(4).toStdString();  // qCompress puts the expanded length in front
}

TEST(SecurityReviewHttp, BodiesOverTheLimitAnswer413HoweverTheyArrive) {
    server::ServerOptions o;
    o.maxBodyBytes = kLimit;
    TestServer s(o);
    const std::string big = loginBody(2 * kLimit);
    httplib::Client cli("127.0.0.1", s.port);

    struct Case {
        const char* name;
        std::function<httplib::Result()> send;
    };
    const QList<Case> cases{
        {"declared length", [&] { return cli.Post("/rpc", big, "application/cbor"); }},
        {"chunked",
         [&] {
             return cli.Post(
                 "/rpc",
                 [&](size_t offset, httplib::DataSink& sink) {
                     if (offset >= big.size()) {
                         sink.done();
                         return true;
                     }
                     const size_t n = std::min<size_t>(4096, big.size() - offset);
                     return sink.write(big.data() + offset, n);
                 },
                 "application/cbor");
         }},
        {"compressed below the limit, larger expanded",
         [&] {
             httplib::Headers h{{"Content-Encoding", "deflate"}};
             const std::string small = deflated(big);
             EXPECT_LT(small.size(), kLimit);
             return cli.Post("/rpc", h, small, "application/cbor");
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const httplib::Result r = k.send();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 413);
        // the same client goes on with a sound request: the refused body's rest is not read as one
        const httplib::Result next = cli.Post("/rpc", loginBody(100), "application/cbor");
        ASSERT_TRUE(next);
        EXPECT_EQ(next->status, 200);
    }
    // one far over the limit is cut off, never taken
    const std::string huge = loginBody(64 * kLimit);
    const httplib::Result cut = cli.Post(
        "/rpc",
        [&](size_t offset, httplib::DataSink& sink) {
            if (offset >= huge.size()) {
                sink.done();
                return true;
            }
            return sink.write(huge.data() + offset, std::min<size_t>(4096, huge.size() - offset));
        },
        "application/cbor");
    EXPECT_TRUE(!cut || cut->status == 413);

    // a body within the limit still gets through, on a fresh connection and compressed too
    httplib::Client fresh("127.0.0.1", s.port);
    const httplib::Result ok = fresh.Post("/rpc", loginBody(100), "application/cbor");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    const httplib::Result okDeflated = fresh.Post("/rpc", httplib::Headers{{"Content-Encoding", "deflate"}},
                                                  deflated(loginBody(100)), "application/cbor");
    ASSERT_TRUE(okDeflated);
    EXPECT_EQ(okDeflated->status, 200);
}

// ---- client statements -----------------------------------------------------------------------

class SecurityReviewStatements : public WireTest {
  protected:
    data::Packet records(rpc::DCOMConnection& c, const QString& sql) {
        return c.Provider().getRecords(QStringLiteral("DtsPTemporal"), sql, {});
    }
    // The server's own database, as its owner sees it.
    db::Connection& owner() {
        if (!owner_) owner_ = std::make_unique<db::Connection>(db::DatabaseUrl::parse(server->databaseUrl()));
        return *owner_;
    }
    std::unique_ptr<db::Connection> owner_;
};

TEST_P(SecurityReviewStatements, PostgresQuotingDoesNotHideASecondStatement) {
    if (GetParam() != ServerDb::PostgreSQL) GTEST_SKIP() << "SQLite prepares one statement only";
    auto c = server->session("NOMINA", 1);
    const QList<QPair<const char*, QString>> cases{
        {"escape string", "SELECT E'\\'' AS A; COMMIT; SET application_name = 'intruso_e'; SELECT ''"},
        {"dollar quotes", "SELECT $q$'$q$ AS A; COMMIT; SET application_name = 'intruso_d'; SELECT ''"},
        {"tagless dollar quotes", "SELECT $$'$$ AS A; COMMIT; SET application_name = 'intruso_t'; SELECT ''"},
    };
    for (const auto& [name, sql] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(records(*c, sql), Error);
    }
    EXPECT_EQ(owner()
                  .scalar("SELECT COUNT(*) FROM pg_stat_activity WHERE application_name LIKE 'intruso%'")
                  .toInt(),
              0);
    // quoted texts of either kind still read as one statement
    const data::Packet p = records(*c, "SELECT E'a\\'b;' AS A, $$c;'d$$ AS B, $x$e$$f$x$ AS C");
    ASSERT_EQ(p.rows.size(), 1);
    EXPECT_EQ(p.rows[0][0].toString(), "a'b;");
    EXPECT_EQ(p.rows[0][1].toString(), "c;'d");
    EXPECT_EQ(p.rows[0][2].toString(), "e$$f");
}

TEST_P(SecurityReviewStatements, PostgresSessionLocksDoNotOutliveTheStatement) {
    if (GetParam() != ServerDb::PostgreSQL) GTEST_SKIP() << "advisory locks are PostgreSQL's";
    auto c = server->session("NOMINA", 1);
    // the lock the server takes while it registers run 987654 of any user
    records(*c, "SELECT pg_advisory_lock(4711, 987654) AS L");
    records(*c, "SELECT pg_advisory_lock_shared(4712) AS L");
    EXPECT_EQ(owner().scalar("SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory'").toInt(), 0);
}

TEST_P(SecurityReviewStatements, SqliteFunctionsThatTouchMemoryOrFilesAreRefused) {
    if (GetParam() != ServerDb::SQLite) GTEST_SKIP() << "SQLite's own functions";
    auto c = server->session("NOMINA", 1);
    const QList<QPair<const char*, QString>> cases{
        {"tokenizer address", "SELECT hex(fts3_tokenizer('simple')) AS P"},
        {"tokenizer replaced", "SELECT fts3_tokenizer('simple', x'0000000000000000') AS P"},
        {"extension", "SELECT load_extension('/lib/x86_64-linux-gnu/libc.so.6') AS P"},
    };
    for (const auto& [name, sql] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(records(*c, sql), Error);
    }
    EXPECT_EQ(records(*c, "SELECT upper('ñandú') AS U").rows.value(0).value(0).toString(), "ÑANDÚ");
}

INSTANTIATE_TEST_SUITE_P(Db, SecurityReviewStatements,
                         ::testing::Values(ServerDb::SQLite, ServerDb::PostgreSQL), serverDbName);

}  // namespace
}  // namespace veltra::test
