// The one-statement check against PostgreSQL's own quoting: escape strings, dollar quotes and
// names holding "$" read as PostgreSQL reads them, so that no second statement passes for the
// inside of a quote, and no quote for a name.
#include "platform/db/sql_text.h"

#include <gtest/gtest.h>

using namespace veltra::db;

TEST(SecurityReviewSqlText, PostgresQuotesAreReadAsPostgresReadsThem) {
    const struct {
        const char* name;
        const char* sql;
        bool several;
    } cases[] = {
        {"escape string hiding a quote", "SELECT E'\\''; SET x = 1; SELECT ''", true},
        {"escaped backslash then the end", "SELECT E'\\\\'; DELETE FROM T", true},
        {"escape string holding a semicolon", "SELECT E'a\\';b' FROM T", false},
        {"dollar quote hiding a quote", "SELECT $q$'$q$; SET x = 1; SELECT ''", true},
        {"tagless dollar quote", "SELECT $$'$$; DELETE FROM T", true},
        {"dollar quote holding a semicolon", "SELECT $$a;b$$ FROM T", false},
        {"other tags inside a tagged quote", "SELECT $x$a$$;b$x$ FROM T", false},
        {"a name holding dollars", "SELECT a$$; SET x = 1; SELECT $$ $$", true},
        {"a parameter then a dollar quote", "SELECT $1$$;x$$", false},
        {"a number then a dollar quote", "SELECT 1$$;x$$", false},
        {"a name ending in E", "SELECT nombre'x'", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hasSeveralStatements(QString::fromUtf8(c.sql)), c.several) << c.name;
}

TEST(SecurityReviewSqlText, NumberedMarkersAreWhatPostgresReceives) {
    const PositionalSql p = toNumbered(QStringLiteral("SELECT :A, ':B', $$:C$$, E'\\':D', :A::text"));
    EXPECT_EQ(p.sql, QStringLiteral("SELECT $1, ':B', $$:C$$, E'\\':D', $2::text"));
    EXPECT_EQ(p.names, (QStringList{"A", "A"}));
    // after numbering, a name and a dollar quote still read apart: "a" then "$1" is one name to
    // PostgreSQL, and so is what follows it
    EXPECT_TRUE(
        hasSeveralStatements(toNumbered(QStringLiteral("SELECT a:P$$; SET x = 1; SELECT $$ $$")).sql));
}
