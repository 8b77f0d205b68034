#include "platform/db/sql_text.h"
#include "platform/db/sql_values.h"

#include <gtest/gtest.h>

using namespace veltra::db;

struct PositionalCase {
    const char* name;
    const char* sql;
    const char* expected;
    QStringList names;
};

TEST(SqlText, namedParametersBecomePositional) {
    const PositionalCase cases[] = {
        {"plain",
         "SELECT * FROM T WHERE A = :PST_A AND B = :pin_b",
         "SELECT * FROM T WHERE A = ? AND B = ?",
         {"PST_A", "pin_b"}},
        {"repeated", "SELECT :X, :X", "SELECT ?, ?", {"X", "X"}},
        {"in quotes",
         "SELECT ':NO', \":NO\" FROM T WHERE C = :SI",
         "SELECT ':NO', \":NO\" FROM T WHERE C = ?",
         {"SI"}},
        {"doubled quote", "SELECT 'it''s :NO' || :SI", "SELECT 'it''s :NO' || ?", {"SI"}},
        {"cast", "SELECT A::text FROM T WHERE B = :P", "SELECT A::text FROM T WHERE B = ?", {"P"}},
        {"comments", "SELECT 1 -- :NO\n/* :NO */ + :SI", "SELECT 1 -- :NO\n/* :NO */ + ?", {"SI"}},
        {"lone colon", "SELECT ':' || : || :A", "SELECT ':' || : || ?", {"A"}},
    };
    for (const auto& c : cases) {
        const PositionalSql p = toPositional(QString::fromUtf8(c.sql));
        EXPECT_EQ(p.sql, QString::fromUtf8(c.expected)) << c.name;
        EXPECT_EQ(p.names, c.names) << c.name;
    }
}

TEST(SqlText, severalStatements) {
    const struct {
        const char* sql;
        bool several;
    } cases[] = {
        {"SELECT 1", false},
        {"SELECT 1;", false},
        {"SELECT 1;  \n -- done\n", false},
        {"SELECT 1; /* x */", false},
        {"SELECT ';' FROM T", false},
        {"SELECT 1; DELETE FROM T", true},
        {"SELECT 1;DROP TABLE T", true},
        {"SELECT 1; 'x'", true},
        {"SELECT 1 -- ; DELETE FROM T", false},
    };
    for (const auto& c : cases) EXPECT_EQ(hasSeveralStatements(QString::fromUtf8(c.sql)), c.several) << c.sql;
}

TEST(SqlValues, dateTimeText) {
    using veltra::dt::encodeDateTime;
    EXPECT_EQ(dateTimeText(encodeDateTime(2024, 1, 31, 13, 5, 0)), QStringLiteral("2024-01-31 13:05:00"));
    EXPECT_EQ(dateTimeText(encodeDateTime(1899, 12, 30, 0, 0, 0)), QStringLiteral("1899-12-30 00:00:00"));
    veltra::dt::TDateTime d = 0;
    ASSERT_TRUE(parseDateTimeText(QStringLiteral("2024-01-31 13:05:07"), d));
    EXPECT_DOUBLE_EQ(d, encodeDateTime(2024, 1, 31, 13, 5, 7));
    ASSERT_TRUE(parseDateTimeText(QStringLiteral("2024-02-29"), d));
    EXPECT_DOUBLE_EQ(d, encodeDateTime(2024, 2, 29, 0, 0, 0));
    ASSERT_TRUE(parseDateTimeText(QStringLiteral("2024-01-31T08:00:00.250"), d));
    EXPECT_DOUBLE_EQ(d, encodeDateTime(2024, 1, 31, 8, 0, 0, 250));
    EXPECT_FALSE(parseDateTimeText(QStringLiteral("2023-02-29"), d));
    EXPECT_FALSE(parseDateTimeText(QStringLiteral("mañana"), d));
}
