// What a payroll department reads in a run's outputs: the final day counted whole, exact sums of
// cents, one column per concept and kind, the installation's number formats and the tax number
// with its check digit, spreadsheet cells that never turn into formulas, files named with the
// company and period (present even when no contract qualifies), names in any script on the
// statements, and the run's summary page.
#include "platform/report/simple_pdf.h"
#include "server/tabulation/statement_document.h"
#include "server/tabulation/tabulation_sheet.h"
#include "support/testenv.h"
#include "test_tabulation_fixture.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace veltra::test {
namespace {

using data::FieldType;
using server::tabulation::PayStatement;
using server::tabulation::StatementDocument;
using server::tabulation::StatementHeader;
using server::tabulation::TabulationSheet;

// Blocks for at most 30 seconds and returns what the program printed to its standard output. A
// program that cannot be started gives an empty string, so the callers' checks for expected text
// fail instead of the test hanging.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The "-" sends the text to standard output instead of a file. simplified() turns each run of
// spaces and line breaks into one space, so an expected phrase matches however far apart the
// layout sets its words.
QString pdfText(const QString& path) {
    return run("pdftotext", {"-layout", path, "-"}).simplified();
}

TEST(TaxNumber, checkDigitAndTextFollowTheNationalRule) {
    struct Case {
        const char* digits;
        int check;
    } cases[] = {
        {"900123456", 8},                                                // remainder 3: eleven minus it
        {"890903938", 8}, {"899999068", 1}, {"800197268", 4}, {"1", 8},  // one digit: 3 modulo 11 is 3
        {"4", 1},  // 12 modulo 11: a remainder of 1 is the digit itself
        {"0", 0},  // remainder 0
    };
    // Worked through for 900123456: the digits from the right times 3, 7, 13, 17, 19, 23, 29, 37
    // and 41 add up to 586, which leaves 3 over 53 × 11, and 11 - 3 = 8.
    for (const Case& c : cases) EXPECT_EQ(StatementDocument::nitCheckDigit(c.digits), c.check) << c.digits;
    fmt::FormatSettings s;
    s.thousandSeparator = '.';
    EXPECT_EQ(StatementDocument::nitText(900123456, s), "900.123.456-8");
    // The digit is taken from nitCheckDigit here, so this line checks only the grouping of a
    // shorter number and the dash before the digit.
    EXPECT_EQ(StatementDocument::nitText(12345, s),
              "12.345-" + QString::number(StatementDocument::nitCheckDigit("12345")));
}

// Only the first character decides: an equals sign, plus, minus, at sign, tab or carriage return
// gets an apostrophe in front, while the same sign further on, as in "Ana =1", leaves the text
// untouched.
TEST(SheetCells, textsThatLookLikeFormulasStayText) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"=HYPERLINK(\"x\")", "'=HYPERLINK(\"x\")"},
                 {"+57 300", "'+57 300"},
                 {"-1", "'-1"},
                 {"@SUM(A1)", "'@SUM(A1)"},
                 {"\tx", "'\tx"},
                 {"\rx", "'\rx"},
                 {"Ana =1", "Ana =1"},
                 {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(TabulationSheet::safeText(c.in), QString::fromUtf8(c.out)) << c.in;
}

// Statements whose texts fall outside WinAnsi are drawn with an embedded Unicode font; the others
// keep the standard fonts.
TEST(StatementScripts, aNameInAnyScriptPrintsAsWritten) {
    StatementHeader h;
    h.nomEmpr = "Compañía Demostración S.A.";
    h.nit = "900.123.456-8";
    h.fecInic = QDate(2026, 3, 1);
    h.fecFina = h.fecExpe = QDate(2026, 3, 31);
    h.tiposNomina = "Normal";
    // The amounts expected below, with dots between thousands and a decimal comma, depend on this
    // locale.
    h.setLocale(QLocale(QLocale::Spanish, QLocale::Colombia));
    const struct {
        const char* script;
        const char* nombre;
        const char* apellido;
        bool standard;
    } cases[] = {
        {"Spanish", "José Ñandú", "Güell", true},  {"Hungarian", "Erdős", "Ödön", false},
        {"Polish", "Łukasz", "Wałęsa", false},     {"Greek", "Νίκος", "Παπαδόπουλος", false},
        {"Cyrillic", "Пётр", "Чайковский", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        PayStatement s;
        s.contract.codEmpr = 1;
        s.contract.codEmpl = 1001;
        s.contract.nroCont = "1";
        s.contract.nomEmpl = QString::fromUtf8(c.nombre);
        s.contract.apeEmpl = QString::fromUtf8(c.apellido);
        // Amounts are whole cents: 140746700 is printed as 1.407.467,00.
        s.contract.sueBasi = 140746700;
        server::tabulation::ConceptLine l;
        l.codConc = 1;
        l.nomConc = "Sueldo Básico";
        l.tipConc = 'D';
        l.unidad = "Días";
        l.cantidad = 30;
        // The line and the statement's total are set together because the document is built from
        // both. No deduction is given, so the net pay expected below equals the earnings.
        l.devengo = s.devengos = 140746700;
        s.lines << l;
        // The header and the concept are the same Spanish texts in each case, so the employee's
        // name alone decides whether the standard fonts are enough.
        EXPECT_EQ(StatementDocument::fitsStandardFonts(h, s), c.standard);
        const QString path = QDir(tempDir("scripts")).filePath(QStringLiteral("%1.pdf").arg(c.script));
        StatementDocument::writePdf(h, s, path);
        const QString text = pdfText(path);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.nombre) + " " + QString::fromUtf8(c.apellido)))
            << text.toStdString();
        // None of the statement's texts has a question mark, so one in the output would stand for
        // a letter that was lost on the way.
        EXPECT_FALSE(text.contains('?')) << text.toStdString();
        // the installation's formats, the unit of the quantity, the currency symbol
        EXPECT_TRUE(text.contains("1.407.467,00")) << text.toStdString();
        EXPECT_TRUE(text.contains("30 Días"));
        EXPECT_TRUE(text.contains("Neto a Pagar: $ 1.407.467,00"));
        EXPECT_TRUE(text.contains("NIT: 900.123.456-8"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // /FontFile2 is the PDF key under which a TrueType font program is embedded. It must be
        // there for the names outside WinAnsi and absent for the Spanish one.
        EXPECT_EQ(f.readAll().contains("/FontFile2"), !c.standard) << "embedded only when needed";
    }
}

// ---- whole runs against movements made for the test ----

class Outputs : public TabulationServerTest {
  protected:
    void SetUp() override {
        TabulationServerTest::SetUp();
        // A skip in the base SetUp only returns from that function, so this one still goes on and
        // has to stop by itself when there is no server.
        if (!server) return;
        db::Connection& c = testDb(*server);
        // Takes the active contract with the lowest employee number in company 1, to which
        // movement() then attaches its rows. The contract number is a fixed-width column, hence
        // the trim.
        const data::Packet k = c.select(
            "SELECT COD_EMPL, NRO_CONT FROM NM_CONTR WHERE COD_EMPR = 1 AND IND_ACTI = 'A' ORDER BY "
            "COD_EMPL");
        ASSERT_FALSE(k.rows.isEmpty());
        empl = k.rows[0][0].toDouble();
        cont = k.rows[0][1].toString().trimmed();
        // Clearing before the test as well as after it keeps rows of an interrupted run out of the
        // totals.
        clear();
    }
    // GoogleTest calls TearDown even after a skipped SetUp, when server is still null.
    void TearDown() override {
        if (server) clear();
    }
    // Deletes company 1's movements from 1 January 2031 on, so the period of january() starts out
    // empty and the totals come only from what the test inserts.
    void clear() {
        testDb(*server).execute("DELETE FROM NM_ACUMU WHERE COD_EMPR = 1 AND FEC_ACUM >= :D",
                                {{"D", FieldType::DateTime, Variant::date(dt::encodeDate(2031, 1, 1))}});
    }
    // One movement of the contract; seq keeps the key unique.
    void movement(const QDateTime& when, int conc, char kind, double value, int seq = 1) {
        // The quantity is fixed at 1, so the quantities of a concept add up to its number of
        // movements. :FEC is bound once and fills both the movement's date and its ACT_HORA.
        testDb(*server).execute(
            "INSERT INTO NM_ACUMU (COD_EMPR, COD_EMPL, NRO_CONT, FEC_ACUM, TIP_NOMI, COD_CONC, SEC_CONC, "
            "TIP_CONC, CAN_CONC, VAL_CONC, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, :EMPL, :CONT, :FEC, 'N', "
            ":CONC, :SEC, :TIP, 1, :VAL, 'PRUEBA', :FEC, 'A')",
            {{"EMPL", FieldType::Float, empl},
             {"CONT", FieldType::FixedChar, cont},
             {"FEC", FieldType::DateTime, Variant::date(dt::fromQDateTime(when))},
             {"CONC", FieldType::Integer, conc},
             {"SEC", FieldType::SmallInt, seq},
             {"TIP", FieldType::FixedChar, QString(QChar(kind))},
             {"VAL", FieldType::Float, value}});
    }
    TabulationCase january() const {
        TabulationCase t;
        t.fecInic = QDate(2031, 1, 1);
        t.fecFina = QDate(2031, 1, 31);
        return t;
    }
    // Rebuilds the file name from the company and the period, such as
    // Tabulado_1_acumulados_20310101-20310131.csv. Skipping empty parts drops the piece after the
    // last line end. A file that cannot be opened gives no lines, which the callers' size checks
    // catch.
    QStringList csvLines(const TabulationOutcome& o, const TabulationCase& t) {
        QFile f(
            QDir(o.ruta).filePath(QStringLiteral("Tabulado_1_acumulados_%1-%2.csv")
                                      .arg(t.fecInic.toString("yyyyMMdd"), t.fecFina.toString("yyyyMMdd"))));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    }

    double empl = 0;
    QString cont;
};

// Each value sits in its own decimal place, so a wrong total tells which movement was missed or
// let in: 100 + 20 + 3 + 0.4 = 123.4, while the two outside the period would add 5000 or 7000.
TEST_P(Outputs, theFinalDayCountsWholeAndTheRangeEndsThere) {
    const QDate first(2031, 1, 1), last(2031, 1, 31);
    movement(QDateTime(first, QTime(0, 0, 0)), 1, 'D', 100);     // in: the first instant
    movement(QDateTime(last, QTime(0, 0, 0)), 2, 'D', 20);       // in
    movement(QDateTime(last, QTime(14, 30, 0)), 3, 'D', 3);      // in: the afternoon of the last day
    movement(QDateTime(last, QTime(23, 59, 59)), 13, 'D', 0.4);  // in: the last second
    movement(QDateTime(first.addDays(-1), QTime(23, 59, 59)), 10, 'D', 5000);  // out: the day before
    movement(QDateTime(last.addDays(1), QTime(0, 0, 0)), 11, 'D', 7000);       // out: the day after
    const TabulationOutcome o = runTabulation(*server, january(), 1);
    ASSERT_EQ(o.workers.size(), 1);
    ASSERT_EQ(o.workers[0].code, 0) << o.workers[0].error.toStdString();
    EXPECT_EQ(o.contracts, 1);
    EXPECT_EQ(o.movimientos, 4);
    EXPECT_EQ(o.devengos, 123.4);
}

TEST_P(Outputs, centsAddUpExactlyAndAConceptOfBothKindsHasTwoNamedColumns) {
    const QDateTime when(QDate(2031, 1, 15), QTime(8, 0));
    for (int i = 1; i <= 300; ++i) {
        // Neither 0.1 nor 0.7 has an exact binary form, so 300 additions of plain doubles could
        // drift away from 30 and 210. The exact comparison of the total below would show it.
        movement(when.addSecs(i), 1, 'D', 0.1, i);
        movement(when.addSecs(i), 2, 'D', 0.7, i);
    }
    movement(when, 35, 'D', 1000);
    // Same contract, instant and concept as the line before, but as a deduction; the sequence 2
    // tells the two rows apart.
    movement(when, 35, 'R', 250.55, 2);
    const TabulationCase t = january();
    const TabulationOutcome o = runTabulation(*server, t, 1);
    ASSERT_EQ(o.workers[0].code, 0) << o.workers[0].error.toStdString();
    ASSERT_EQ(o.close.code, 0) << o.close.error.toStdString();
    EXPECT_EQ(o.devengos, 1240.0) << "300 × 0.10 + 300 × 0.70 + 1000, not a float's approximation";
    EXPECT_EQ(o.deducciones, 250.55);

    const QStringList lines = csvLines(o, t);
    ASSERT_EQ(lines.size(), 3) << "heading, the contract, totals";
    const QStringList head = lines[0].split(';');
    EXPECT_TRUE(head.contains("35 Bonificación por Resultados (Dev.)")) << lines[0].toStdString();
    EXPECT_TRUE(head.contains("35 Bonificación por Resultados (Ded.)"));
    EXPECT_TRUE(head.contains("1 Sueldo Básico (Días)")) << "the quantity beside a concept with a unit";
    const QStringList row = lines[1].split(';');
    // Cells are found by their heading, so the test does not depend on the column order. indexOf
    // compares whole headings, so "1 Sueldo Básico" does not match the quantity column "1 Sueldo
    // Básico (Días)".
    EXPECT_EQ(row[head.indexOf("1 Sueldo Básico")], "30,00");
    EXPECT_EQ(row[head.indexOf("2 Auxilio de Transporte")], "210,00");
    // Deductions are written with a minus sign, which lets the row add up to its net: 30 + 210 +
    // 1000 - 250.55 = 989.45.
    EXPECT_EQ(row[head.indexOf("35 Bonificación por Resultados (Ded.)")], "-250,55");
    EXPECT_EQ(row[head.indexOf("1 Sueldo Básico (Días)")], "300");
    EXPECT_EQ(row[head.indexOf("Neto a Pagar")], "989,45");
    EXPECT_EQ(lines[2].split(';')[head.indexOf("Neto a Pagar")], "989,45");
}

// SetUp has emptied January 2031 and nothing is inserted, so the employee statement finds no
// contract, yet the worker and the close must both succeed.
TEST_P(Outputs, aRunWithoutContractsStillWritesItsSpreadsheetsWithHeadings) {
    const TabulationCase t = january();
    const TabulationOutcome o = runTabulation(*server, t, 1);
    EXPECT_EQ(o.contracts, 0);
    ASSERT_EQ(o.workers[0].code, 0) << o.workers[0].error.toStdString();
    ASSERT_EQ(o.close.code, 0) << o.close.error.toStdString();
    const QStringList lines = csvLines(o, t);
    ASSERT_EQ(lines.size(), 2) << "heading and an empty totals row";
    EXPECT_TRUE(
        lines[0].startsWith("\xEF\xBB\xBF"
                            "Código Empleado;Identificación;Contrato"));
    EXPECT_TRUE(QFile::exists(QDir(o.ruta).filePath("Tabulado_1_acumulados_20310101-20310131.xlsx")));
}

TEST_P(Outputs, theSummaryShowsTheRunsTotalsByConceptAndCostCentre) {
    TabulationCase march;
    // Runs over the demo movements of March 2024 with two workers, so the page has to bring
    // together the totals of both ranges.
    const TabulationOutcome o = runTabulation(*server, march, 2);
    ASSERT_EQ(o.close.code, 0) << o.close.error.toStdString();
    const QString text = pdfText(QDir(o.ruta).filePath("Resumen_1_acumulados_20240301-20240331.pdf"));
    for (const char* s : {"Resumen del Tabulado de Pagos", "Período: 01/03/2024 a 31/03/2024", "Contratos",
                          "Totales por Concepto", "Neto por Centro de Costos", "1 Sueldo Básico"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
    // The expected figure is the total the run itself reported, so the test holds whatever the
    // demo data add up to.
    EXPECT_TRUE(text.contains(QLocale(QLocale::Spanish, QLocale::Colombia).toString(o.devengos, 'f', 2)))
        << text.toStdString();
}

// The whole suite runs once per database kind; a kind that cannot run here is skipped by the base
// SetUp.
INSTANTIATE_TEST_SUITE_P(Db, Outputs, ::testing::Values(ServerDb::SQLite, ServerDb::PostgreSQL),
                         serverDbName);

}  // namespace
}  // namespace veltra::test
