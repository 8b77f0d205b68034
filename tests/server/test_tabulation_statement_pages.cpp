// The pay statement document on its own: amounts written without the picture interpreter give
// formatFloat's very text, and a long statement flows over pages with the concept table's heading
// on each and the totals kept together with the net pay.
#include "platform/fmt.h"
#include "platform/report/simple_pdf.h"
#include "server/tabulation/statement_document.h"
#include "support/testenv.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace veltra::test {
namespace {

using server::tabulation::ConceptLine;
using server::tabulation::PayStatement;
using server::tabulation::StatementDocument;
using server::tabulation::StatementHeader;

// Runs a program to its end and returns its standard output as text, with standard error kept
// apart in err when the caller passes one. The exit code is not handed back, so callers judge by
// the text: a program that cannot start gives an empty string, and the checks on its contents then
// fail.
QString run(const QString& program, const QStringList& args, QString* err = nullptr) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    if (err) *err = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

fmt::FormatSettings separators(QChar thousands, QChar decimals) {
    fmt::FormatSettings s;
    s.thousandSeparator = thousands;
    s.decimalSeparator = decimals;
    return s;
}

// Two stages: literal texts for chosen values under one pair of separators, then a sweep comparing
// amount and quantity with formatFloat under four pairs. The literals pin the expected text
// itself; the sweep pins agreement, so a change to either side that alters one digit shows up.
TEST(StatementAmounts, giveFormatFloatsTextForEveryValue) {
    const double inf = std::numeric_limits<double>::infinity();
    // The value that counts is the stored double, not the decimal written here. 0.125 is exact, so
    // it is a true half and gives 0.13, while 1.005 is stored slightly below the half and gives
    // 1.00. Near 1e15 doubles lie 0.125 apart, so 999999999999999.9 is held as .875 and prints as
    // .88.
    struct Case {
        const char* name;
        double value;
        const char* amount;    // "#,##0.00" with "," and "."
        const char* quantity;  // "#,##0.##"
    } cases[] = {
        {"zero", 0, "0.00", "0"},
        {"negative zero", -0.0, "0.00", "0"},
        {"whole", 30, "30.00", "30"},
        {"one decimal", 2.5, "2.50", "2.5"},
        {"thousands", 1234567.89, "1,234,567.89", "1,234,567.89"},
        {"negative", -1234.5, "-1,234.50", "-1,234.5"},
        {"rounds to zero loses its sign", -0.004, "0.00", "0"},
        {"half rounds away from zero", 0.125, "0.13", "0.13"},
        {"negative half", -0.125, "-0.13", "-0.13"},
        {"binary just below a half", 1.005, "1.00", "1"},
        {"another just below a half", 2.675, "2.67", "2.67"},
        {"carry into a new digit", 999999.999, "1,000,000.00", "1,000,000"},
        {"small", 0.05, "0.05", "0.05"},
        {"sum with binary noise", 0.1 + 0.2, "0.30", "0.3"},
        {"a middle zero", 1.05, "1.05", "1.05"},
        {"large", 987654321012.34, "987,654,321,012.34", "987,654,321,012.34"},
        {"just under the fast range", 999999999999999.9, "999,999,999,999,999.88", "999,999,999,999,999.88"},
        {"beyond the fast range", 1e15, "1,000,000,000,000,000.00", "1,000,000,000,000,000"},
        {"general text", 1e20, "1E20", "1E20"},
        {"infinite", -inf, "-INF", "-INF"},
    };
    const fmt::FormatSettings plain = separators(',', '.');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StatementDocument::amount(c.value, plain), QString::fromUtf8(c.amount));
        EXPECT_EQ(StatementDocument::quantity(c.value, plain), QString::fromUtf8(c.quantity));
    }
    // the same values under other settings, and more of them, against the interpreter itself
    const fmt::FormatSettings settings[] = {plain, separators('.', ','), separators(QChar(), ','),
                                            separators(QChar(0x202F), ',')};
    QList<double> values;
    for (const Case& c : cases) values << c.value;
    // Odd multiples of 0.005 land on or beside a half cent, where rounding is most delicate: i =
    // 25 gives 0.125. The other two factors carry the same endings into larger numbers, up to
    // about 247 million, and negative i covers the sign.
    for (int i = -2000; i <= 2000; ++i) values << i * 0.005 << i * 1.115 << i * 123456.785;
    values << std::nan("") << 5e-3 << 4.9999999999999e-3 << 0.015 << 123456789.125 << -999.995;
    for (const fmt::FormatSettings& s : settings)
        for (const double v : values) {
            SCOPED_TRACE(v);
            // ASSERT rather than EXPECT stops at the first mismatch; the sweep makes some 12,000
            // values for each setting, and one rounding error could otherwise flood the output.
            ASSERT_EQ(StatementDocument::amount(v, s), fmt::formatFloat("#,##0.00", v, s));
            ASSERT_EQ(StatementDocument::quantity(v, s), fmt::formatFloat("#,##0.##", v, s));
        }
}

// Cost centre 10 is the code that statement() puts in its contract, so the two must change
// together.
StatementHeader header() {
    StatementHeader h;
    h.nomEmpr = "Compañía Demostración S.A.";
    h.nit = "900,123,456-8";
    h.costCentres.insert(10, "Administración");
    h.fecInic = QDate(2024, 3, 1);
    h.fecFina = QDate(2024, 3, 31);
    h.tiposNomina = "Nómina";
    h.format = separators(',', '.');
    return h;
}

// Money is in whole cents, and the totals are summed along with the lines so that they agree for
// any count. With 10 lines, numbers 3, 6 and 9 are deductions of 1050 * 18 = 18900, or 189.00, and
// the rest earn 10025 * 37 = 370925, or 3,709.25.
PayStatement statement(int lines) {
    PayStatement s;
    s.contract.codEmpl = 79123456;
    s.contract.nroCont = "1";
    s.contract.nomEmpl = "Ana María";
    s.contract.apeEmpl = "Núñez";
    s.contract.codCcos = 10;
    for (int i = 1; i <= lines; ++i) {
        ConceptLine l;
        l.codConc = 1000 + i;
        // Zero padding gives names of equal length, so "Concepto 001" is not found inside
        // "Concepto 010".
        l.nomConc = QStringLiteral("Concepto %1").arg(i, 3, 10, QLatin1Char('0'));
        l.cantidad = 1;
        if (i % 3 == 0) {
            l.deduccion = 1050 * i;
            s.deducciones += l.deduccion;
        } else {
            l.devengo = 10025 * i;
            s.devengos += l.devengo;
        }
        s.lines << l;
    }
    return s;
}

// The page counts depend on the layout, so a change to row height, margins or fonts can move them.
// The 75-line case must still end exactly where the totals no longer fit, or it stops covering a
// last page without concept lines.
TEST(StatementPages, aLongStatementFlowsOverPagesWithItsHeadingAndTotalsTogether) {
    struct Case {
        const char* name;
        int lines;
        int pages;
        bool totalsAlone;  // the last page holds only the totals and the net pay
    } cases[] = {
        {"short", 10, 1, false},
        {"fills two pages, totals move on", 75, 3, true},
        {"long", 100, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PayStatement s = statement(c.lines);
        const QString path = QDir(tempDir("statementpages")).filePath(QStringLiteral("%1.pdf").arg(c.lines));
        StatementDocument::writePdf(header(), s, path);

        QString err;
        const QString info = run("pdfinfo", {path}, &err);
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        // The line break after the number keeps an expected 1 from matching 10.
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(c.pages))))
            << info.toStdString();

        const QString neto = "Neto a Pagar: " + StatementDocument::money(s.neto(), header());
        const QString totals = "Totales " + StatementDocument::amount(s.devengos / 100.0, header().format) +
                               " " + StatementDocument::amount(s.deducciones / 100.0, header().format);
        int seen = 0;
        for (int page = 1; page <= c.pages; ++page) {
            SCOPED_TRACE(page);
            // Extracts one page at a time, and simplified() turns the column gaps into single
            // spaces, so a table row can be matched as a plain phrase.
            const QString text = run("pdftotext", {"-layout", "-f", QString::number(page), "-l",
                                                   QString::number(page), path, "-"})
                                     .simplified();
            const bool last = page == c.pages;
            // the company, the employee and the period head every page, and each page says which it is
            EXPECT_TRUE(text.contains("Desprendible de Pago")) << text.toStdString();
            EXPECT_TRUE(text.contains("Empleado: Ana María Núñez")) << text.toStdString();
            EXPECT_TRUE(text.contains("Período: 01/03/2024 a 31/03/2024")) << text.toStdString();
            // Compared with a condition, not just expected true: a statement of one page must
            // carry no page number.
            EXPECT_EQ(text.contains(QStringLiteral("Página %1 de %2").arg(page).arg(c.pages)), c.pages > 1);
            EXPECT_EQ(text.contains("Código Concepto Cantidad Devengos Deducciones"),
                      !(last && c.totalsAlone))
                << text.toStdString();
            // Equality with last also fails if the totals or the net pay show up on an earlier
            // page.
            EXPECT_EQ(text.contains(totals), last) << text.toStdString();
            EXPECT_EQ(text.contains(neto), last) << text.toStdString();
            // Every page is searched for every line, so a line repeated on a second page raises
            // the count and a lost one lowers it.
            for (int i = 1; i <= c.lines; ++i)
                if (text.contains(
                        QStringLiteral("%1 Concepto %2 ").arg(1000 + i).arg(i, 3, 10, QLatin1Char('0'))))
                    ++seen;
        }
        EXPECT_EQ(seen, c.lines) << "every concept line once";
    }
}

}  // namespace
}  // namespace veltra::test
