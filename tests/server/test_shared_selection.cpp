// A run's employee statement run once for all its workers: the ranges read from the kept
// selection equal those the statement gives, a worker whose statement differs runs its own, and
// the run's close takes the kept selection away.
#include "platform/error.h"
#include "server/tabulation/shared_selection.h"
#include "support/testenv.h"
#include "test_tabulation_fixture.h"

#include <gtest/gtest.h>
#include <QDir>
#include <atomic>
#include <thread>
#include <vector>

namespace veltra::test {
namespace {

using server::tabulation::ContractSelection;
using server::tabulation::ContractSelector;
using server::tabulation::SelectionScope;
using server::tabulation::SharedSelection;
using server::tabulation::TabulationRequest;

QStringList keys(const ContractSelection& s) {
    QStringList out;
    for (const auto& c : s.rows) out << ContractSelector::key(c.codEmpl, c.nroCont) + " " + c.fullName();
    return out;
}

TEST(SharedSelection, WorkersAfterTheFirstTakeTheirRangeFromTheKeptSelection) {
    QString reason;
    AppServerFixture* server = tabulationServer(ServerDb::SQLite, &reason);
    if (!server) GTEST_SKIP() << reason.toStdString();
    const TabulationCase month;
    const TabulationRequest request = TabulationRequest::parse(QString::fromStdString(month.json()));
    SelectionScope scope;
    scope.company = month.company;
    db::Connection& reader = testDb(*server);
    const QString folder = tempDir(QStringLiteral("selecciones"));
    // a database without tables: only a kept selection answers there
    db::Connection empty(
        db::DatabaseUrl::parse(QStringLiteral("sqlite:") + QDir(folder).filePath("vacia.db")));
    constexpr int run = 4711;

    const ContractSelection whole =
        ContractSelector::select(reader, month.statement(), request, 1, 1 << 30, scope);
    ASSERT_GT(whole.total, 3);
    const int half = whole.total / 2;
    const ContractSelection first =
        SharedSelection::select(folder, run, reader, month.statement(), request, 1, half, scope);
    EXPECT_EQ(first.total, whole.total);
    EXPECT_EQ(keys(first), keys(whole).mid(0, half));

    const ContractSelection second =
        SharedSelection::select(folder, run, empty, month.statement(), request, half + 1, whole.total, scope);
    EXPECT_EQ(second.total, whole.total);
    EXPECT_EQ(keys(second), keys(whole).mid(half));
    EXPECT_EQ(second.foreign.size(), whole.foreign.size());

    // another statement, another company or another run is not what was kept
    const QString other = month.statement() + QStringLiteral("\r\nAND A.COD_EMPL > 0");
    EXPECT_THROW(SharedSelection::select(folder, run, empty, other, request, 1, 2, scope), Error);
    SelectionScope company2 = scope;
    company2.company = 2;
    EXPECT_THROW(SharedSelection::select(folder, run, empty, month.statement(), request, 1, 2, company2),
                 Error);
    EXPECT_THROW(SharedSelection::select(folder, run + 1, empty, month.statement(), request, 1, 2, scope),
                 Error);

    SharedSelection::forget(folder, run);
    EXPECT_THROW(SharedSelection::select(folder, run, empty, month.statement(), request, 1, 2, scope), Error);
    EXPECT_TRUE(QDir(SharedSelection::directory(folder)).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Workers of one server wait for the one that runs the statement; when it fails, each of them
// hears it instead of waiting for ever.
TEST(SharedSelection, aStatementThatFailsFailsEveryWorkerThatWaitedForIt) {
    const TabulationCase month;
    const TabulationRequest request = TabulationRequest::parse(QString::fromStdString(month.json()));
    SelectionScope scope;
    scope.company = month.company;
    const QString folder = tempDir(QStringLiteral("selecciones_fallidas"));
    const QString url = QStringLiteral("sqlite:") + QDir(folder).filePath("vacia.db");
    std::atomic<int> failed{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 8; ++i)
        workers.emplace_back([&, i] {
            db::Connection empty(db::DatabaseUrl::parse(url));  // no tables: the statement fails
            try {
                SharedSelection::select(folder, 4712, empty, month.statement(), request, i + 1, i + 1, scope);
            } catch (const Error&) {
                ++failed;
            }
        });
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(failed.load(), 8);
}

}  // namespace
}  // namespace veltra::test
