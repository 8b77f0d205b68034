// The run's documents as a payroll department reads and prints them: the register opened by a
// spreadsheet program (openpyxl) and printed by LibreOffice under a Colombian profile (no cell too
// narrow for its figure, landscape, one page wide, the heading on every page, page numbers), its
// title block and subtotals per cost centre; the CSV's formula guard and totals as its cells show
// them; statements that wrap long names, keep labels clear of values in both PDF writers, say what
// the prototype left out, mark drafts and number their pages; and whole runs of the demo: file
// names with the source, the combined statements file in the register's order, and an English
// company's documents in English.
#include "platform/error.h"
#include "server/tabulation/statement_book.h"
#include "server/tabulation/statement_document.h"
#include "server/tabulation/tabulation_sheet.h"
#include "support/testenv.h"
#include "test_tabulation_fixture.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

namespace veltra::test {
namespace {

using data::FieldType;
using server::tabulation::Cents;
using server::tabulation::ConceptLine;
using server::tabulation::OutputTexts;
using server::tabulation::PayStatement;
using server::tabulation::SheetRun;
using server::tabulation::SheetTitle;
using server::tabulation::StatementDocument;
using server::tabulation::StatementHeader;
using server::tabulation::TabulationSheet;

// Runs an outside tool to its end and returns what it wrote to standard output as UTF-8. Standard
// error is not part of the result, so a caller that needs to know about failure passes exitCode.
// The limit is 180 seconds because LibreOffice goes through here too.
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(180000)) {
        // After the kill a second wait lets the process really end, so the object is not destroyed
        // with a child still running.
        p.kill();
        p.waitForFinished();
    }
    if (exitCode) *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a PDF as one line. With -layout, pdftotext keeps a label and its value on the same
// row, and simplified() then turns every run of spaces and line breaks into one space. A test can
// thus look for "Aporte Salud 4 58.440,00" although the columns stand far apart on paper. Page 0
// means the whole document; other pages count from 1.
QString pdfText(const QString& path, int page = 0) {
    QStringList args{"-layout"};
    if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
    return run("pdftotext", args << path << "-").simplified();
}

// Page count as pdfinfo reports it. A file that pdfinfo cannot read gives no "Pages:" line and so
// -1, which matches no expected count.
int pdfPages(const QString& path) {
    const QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)").match(run("pdfinfo", {path}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// One concept of a statement. The value is in cents and goes to the earnings when kind is 'D' and
// to the deductions for any other letter; the other side keeps its default. The quantity is the
// sum over the movements, so four movements at rate 4 are written as 16.
ConceptLine line(int code, char kind, const char* name, const char* unit, double quantity, Cents value,
                 int movements = 1) {
    ConceptLine l;
    l.codConc = code;
    l.tipConc = QLatin1Char(kind);
    l.nomConc = QString::fromUtf8(name);
    l.unidad = QString::fromUtf8(unit);
    l.cantidad = quantity;
    l.movimientos = movements;
    (kind == 'D' ? l.devengo : l.deduccion) = value;
    return l;
}

// Figures of thousands of millions, a heading of three lines and two cost centres: today's
// widths showed "###" for such totals.
TabulationSheet bigRegister(bool draft) {
    TabulationSheet sheet;
    // The fourth value is the source: 0 for the pre-payroll and 1 for the accumulated figures, the
    // same numbers the file name test uses.
    sheet.setRun(SheetRun{1, QDate(2027, 1, 1), QDate(2027, 1, 31), draft ? 0 : 1, 1, "Normal, Primas"});
    for (int i = 0; i < 6; ++i) {
        PayStatement s;
        s.contract.codEmpl = 1001 + i;
        s.contract.relEmpl = QStringLiteral("CC %1").arg(79000000 + i);
        s.contract.nroCont = QString::number(i + 1);
        // Surnames and a name that begin with =, - and + look like formulas to a spreadsheet. They
        // sit in the first three contracts so that the test can find them by row.
        s.contract.apeEmpl = i == 0 ? "=1+1" : i == 1 ? "-5+3 Rojas" : QString::fromUtf8("Núñez");
        s.contract.nomEmpl = i == 2 ? "+57 300" : "Ana";
        s.contract.nomCarg = "Gerente";
        const Cents big = 987654321099 + i;  // 9.876.543.210,99
        s.lines << line(1, 'D', "Sueldo Básico", "Días", 30, big)
                << line(21, 'D', "Vacaciones Compensadas en Dinero", "Días", 15.25, 100000)
                << line(100, 'R', "Aporte Salud", "", 4, big / 25, 4);
        // The totals are set by hand and must agree with the lines above: both earnings lines
        // here, and the same big / 25 for the deduction.
        s.devengos = big + 100000;
        s.deducciones = big / 25;
        // The centres alternate, three contracts each, so the sheet by cost centre has to regroup
        // the rows and cannot just follow the order in which they were added.
        sheet.add(s, i % 2 == 0 ? QString::fromUtf8("Producción") : QStringLiteral("Ventas"));
    }
    sheet.sort();
    SheetTitle t;
    t.empresa = "Industrias Andinas S.A.S.";
    t.nit = "900.123.456-8";
    t.periodo = "01/01/2027 a 31/01/2027";
    t.fuente = draft ? QString::fromUtf8("Prenómina") : QStringLiteral("Acumulados");
    t.borrador = draft;
    t.prototipo = QString::fromUtf8("Excluye el prototipo 1 – Aportes de ley");
    t.tiposNomina = "Normal, Primas";
    t.fechaProceso = "03/01/2027";
    sheet.setTitle(t);
    return sheet;
}

// Prints every sheet as JSON under its title: cell values row by row, and the widths, heights and
// print settings as openpyxl understands them. Reading with a separate library checks the file
// itself and not the writer's own idea of it. Only rows with an explicit height are listed, keyed
// by their 1-based number as text, and default=str covers values that JSON has no type for.
const char* const kRegisterReader = R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": wb.sheetnames}
for ws in wb.worksheets:
    rows = [[c.value for c in r] for r in ws.iter_rows()]
    widths = {k: v.width for k, v in ws.column_dimensions.items()}
    heights = {str(k): v.height for k, v in ws.row_dimensions.items() if v.height}
    out[ws.title] = {"rows": rows, "widths": widths, "heights": heights,
                     "orientation": ws.page_setup.orientation, "fitToWidth": ws.page_setup.fitToWidth,
                     "fitToHeight": ws.page_setup.fitToHeight,
                     "fitToPage": bool(ws.sheet_properties.pageSetUpPr and ws.sheet_properties.pageSetUpPr.fitToPage),
                     "printTitles": ws.print_title_rows, "footer": ws.oddFooter.center.text,
                     "freeze": ws.freeze_panes, "filter": ws.auto_filter.ref}
print(json.dumps(out, default=str))
)";

// The register converted to PDF by LibreOffice with a Colombian profile of its own.
QString printedByLibreOffice(const QString& xlsx, const QString& work) {
    // A user profile inside the test's folder fixes the locale to es-CO whatever the machine uses;
    // decimal commas and thousands points in the printed figures depend on it. It also keeps the
    // conversion apart from a LibreOffice that is already open under the user's own profile.
    const QString profile = QDir(work).filePath("perfil");
    QDir().mkpath(profile + "/user");
    QFile reg(profile + "/user/registrymodifications.xcu");
    EXPECT_TRUE(reg.open(QIODevice::WriteOnly));
    reg.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooSetupSystemLocale" oor:op="fuse"><value>es-CO</value></prop></item>
</oor:items>
)");
    // Closing flushes the settings to disk; soffice reads them as it starts, so this must come
    // before the run.
    reg.close();
    int code = -1;
    run("soffice",
        {"-env:UserInstallation=file://" + profile, "--headless", "--convert-to", "pdf", "--outdir", work,
         xlsx},
        &code);
    EXPECT_EQ(code, 0);
    // The converter names its output after the input, so Tabulado.xlsx becomes Tabulado.pdf in the
    // work folder.
    return QDir(work).filePath(QFileInfo(xlsx).completeBaseName() + ".pdf");
}

// Writes one draft register and examines it twice: first its cells and settings through openpyxl,
// then its printed pages through LibreOffice. The row positions below depend on the eight title
// lines, the blank row and the six contracts that bigRegister makes.
TEST(RegisterPrint, theRegisterOpensWithItsTitleAndSubtotalsAndPrintsWholeInLibreOffice) {
    const QString work = tempDir("registro");
    const QString path = QDir(work).filePath("Tabulado.xlsx");
    bigRegister(true).writeXlsx(path);

    QProcess p;
    p.start("/usr/bin/python3", {"-c", kRegisterReader, path});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    EXPECT_EQ(doc["sheets"].toArray().size(), 2);
    const QJsonObject whole = doc["Tabulado"].toObject();
    const QJsonArray rows = whole["rows"].toArray();
    // Rows and columns count from 0 here, while references such as C11 count rows from 1. A
    // position outside the array gives an undefined value, which reads as an empty text or as
    // zero, so a missing row fails the comparison instead of stopping the test.
    const auto cell = [](const QJsonArray& r, int row, int col) -> QJsonValue {
        return r.at(row).toArray().at(col);
    };
    // the title block, the draft's line first
    const char* const title[] = {"PRENÓMINA – BORRADOR",
                                 "Industrias Andinas S.A.S.",
                                 "NIT: 900.123.456-8",
                                 "Período: 01/01/2027 a 31/01/2027",
                                 "Fuente: Prenómina",
                                 "Excluye el prototipo 1 – Aportes de ley",
                                 "Tipos de Nómina: Normal, Primas",
                                 "Fecha del proceso: 03/01/2027"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(cell(rows, i, 0).toString(), QString::fromUtf8(title[i])) << i;
    // Eight title lines fill indexes 0 to 7 and the blank row is 8, so the heading is index 9,
    // which is row 10 of the spreadsheet. Another title line moves this number and every reference
    // below.
    const int heading = 9;  // after a blank row
    EXPECT_EQ(cell(rows, heading, 0).toString(), QString::fromUtf8("Código Empleado"));
    // Panes frozen at C11 keep rows 1 to 10 and the first two columns in view while the contracts
    // scroll.
    EXPECT_EQ(whole["freeze"].toString(), "C11");
    // The filter spans the heading in row 10 and the six contracts in rows 11 to 16. The totals in
    // row 17 stay outside it, so sorting or filtering does not move or hide them.
    EXPECT_EQ(whole["filter"].toString(), "A10:O16");
    // the print set-up
    EXPECT_EQ(whole["orientation"].toString(), "landscape");
    EXPECT_TRUE(whole["fitToPage"].toBool());
    EXPECT_EQ(whole["fitToWidth"].toInt(), 1);
    // Zero leaves the height free: the sheet is shrunk to one page in width but may run over as
    // many pages as its rows need.
    EXPECT_EQ(whole["fitToHeight"].toInt(), 0);
    EXPECT_EQ(whole["printTitles"].toString(), "$10:$10");
    EXPECT_EQ(whole["footer"].toString(), QString::fromUtf8("Página &P de &N"));
    // a three-line heading gets a row that tall
    EXPECT_GE(whole["heights"].toObject()[QString::number(heading + 1)].toDouble(), 45);
    // texts as written: the formula guard is the CSV's
    QStringList surnames;
    for (int r = heading + 1; r < heading + 7; ++r) surnames << cell(rows, r, 3).toString();
    EXPECT_TRUE(surnames.contains("=1+1") && surnames.contains("-5+3 Rojas"))
        << surnames.join('|').toStdString();
    // Rows are sorted by employee code, so the third contract row is 1003, the one whose first
    // name begins with a plus sign.
    EXPECT_EQ(cell(rows, heading + 3, 4).toString(), "+57 300");
    EXPECT_EQ(cell(rows, heading + 7, 0).toString(), "Totales");

    // by cost centre: each group closed by its subtotal, the grand total last
    const QJsonArray byCentre = doc["Por Centro de Costos"].toObject()["rows"].toArray();
    // Turns the sheet into a short outline. Contract rows hold a number in column 0, and
    // toString() of a JSON number is empty, so they show only the centre from column 5. Subtotal
    // and total rows hold a text there and show both, which is why the last entry is "Totales "
    // with a space and no centre.
    QStringList shape;
    for (int r = heading + 1; r < byCentre.size(); ++r) {
        const QString first = cell(byCentre, r, 0).toString();
        shape << (first.isEmpty() ? cell(byCentre, r, 5).toString()
                                  : first + " " + cell(byCentre, r, 5).toString());
    }
    EXPECT_EQ(
        shape.join('|').toStdString(),
        "Producción|Producción|Producción|Subtotal Producción|Ventas|Ventas|Ventas|Subtotal Ventas|Totales ");
    // Subtotals stand after three contracts each, at offsets 4 and 8, and the grand total at 9.
    // The total must equal the two subtotals and not count them again beside the contracts; half a
    // cent covers the rounding of doubles.
    EXPECT_NEAR(cell(byCentre, heading + 4, 13).toDouble() + cell(byCentre, heading + 8, 13).toDouble(),
                cell(byCentre, heading + 9, 13).toDouble(), 0.005);

    // printed: no cell too narrow for its figure, landscape pages, one page wide, numbered
    const QString pdf = printedByLibreOffice(path, work);
    const QString text = pdfText(pdf);
    // A spreadsheet prints ### in place of a number that does not fit its column, so this text is
    // the sign of a column that is too narrow.
    EXPECT_FALSE(text.contains("###")) << text.toStdString();
    EXPECT_TRUE(text.contains("59.259.259.266,09"))
        << "the total of Sueldo Básico in es-CO" << text.toStdString();
    EXPECT_TRUE(text.contains("Página 1 de")) << text.toStdString();
    const QString info = run("pdfinfo", {pdf});
    // Page size in points: 11 by 8.5 inches at 72 points an inch, Letter paper lying on its side.
    EXPECT_TRUE(info.contains("792 x 612")) << info.toStdString();
    EXPECT_EQ(pdfPages(pdf), 2) << "each sheet one page wide and tall enough";
    for (int page = 1; page <= 2; ++page)
        EXPECT_TRUE(pdfText(pdf, page).contains("Total Deducciones")) << "the heading on page " << page;
}

// The CSV differs from the workbook in two ways checked here: texts that look like formulas get an
// apostrophe in front, and the file starts at its header row. Its totals must also match what a
// reader gets by adding the visible cells.
TEST(RegisterCsv, keepsTheFormulaGuardAndTotalsWhatItsCellsShow) {
    TabulationSheet sheet(true);
    for (int i = 0; i < 3; ++i) {
        PayStatement s;
        s.contract.codEmpl = 2001 + i;
        s.contract.nroCont = "1";
        // Only employee 2001 has the formula-like surname, and sorting puts that contract first,
        // at lines[1].
        s.contract.apeEmpl = i == 0 ? "=1+1" : "Ruiz";
        s.contract.sueBasi = 300000000;
        // a third of a day three times: each cell shows 0,33
        s.lines << line(21, 'D', "Vacaciones Compensadas en Dinero", "Días", 1.0 / 3, 1000);
        s.devengos = 1000;
        sheet.add(s, "Ventas");
    }
    sheet.sort();
    const QString path = QDir(tempDir("registro_csv")).filePath("Tabulado.csv");
    sheet.writeCsv(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Lines end in CR LF. Empty pieces are dropped, so the line break at the end of the file does
    // not count as a sixth line.
    const QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << "one header row, the contracts and the totals; no title block";
    EXPECT_TRUE(lines[1].contains(";'=1+1;")) << lines[1].toStdString();
    const QStringList totals = lines[4].split(';');
    EXPECT_EQ(totals[0], "Totales");
    EXPECT_EQ(totals[7], "") << "a total of day salaries means nothing";
    EXPECT_EQ(lines[1].split(';')[8], "0,33");
    // Adding the exact quantities would give 1,00. Rounding each third to 0,33 first gives 0,99,
    // which is what someone checking the column by hand finds.
    EXPECT_EQ(totals[8], "0,99") << "the sum of the cells as they show";
    // Three contracts of 1000 cents each.
    EXPECT_EQ(totals[9], "30,00");
}

// The header shared by the statement tests: January 2027 for company 1, formatted in Colombian
// Spanish. Several expected texts rest on it, such as 03/01/2027 for the date of issue and the
// amounts with decimal commas.
StatementHeader header() {
    StatementHeader h;
    h.codEmpr = 1;
    h.nomEmpr = "Industrias Andinas S.A.S.";
    h.nit = "900.123.456-8";
    h.fecInic = QDate(2027, 1, 1);
    h.fecFina = QDate(2027, 1, 31);
    h.fecExpe = QDate(2027, 1, 3);
    h.tiposNomina = "Normal";
    // The key matches the codCcos of person(); the statement takes the name from here and prints
    // "3 - Producción".
    h.costCentres.insert(3, QString::fromUtf8("Producción"));
    h.setLocale(QLocale(QLocale::Spanish, QLocale::Colombia));
    return h;
}

// A worker whose figures agree with each other: 1.461.000,00 earned, less 58.440,00 (4 % of it)
// and 1.000,00, leaves 1.401.560,00, the net that the print test expects. Change a line and both
// the totals below and that expected text must follow.
PayStatement person(const QString& nombres, const QString& apellidos) {
    PayStatement s;
    s.contract.codEmpr = 1;
    s.contract.codEmpl = 1001;
    s.contract.relEmpl = "CC 1001";
    s.contract.nroCont = "7";
    s.contract.nomEmpl = nombres;
    s.contract.apeEmpl = apellidos;
    s.contract.codCcos = 3;
    s.contract.nomCarg = "Operario";
    s.contract.sueBasi = 146100000;
    s.fecIngr = QDate(2016, 5, 30);
    // The end date lies inside the header's January period, which is the case where the test
    // expects the statement to show it.
    s.fecReti = QDate(2027, 1, 20);
    s.forPago = "T";
    s.lines << line(1, 'D', "Sueldo Básico", "Días", 30, 146100000)
            << line(100, 'R', "Aporte Salud", "", 16, 5844000, 4)  // four movements at rate 4
            << line(120, 'R', "Retención", "", 7.5, 100000, 2);    // two movements at other rates
    // Only the health line is marked as having one single rate. Its quantity of 16 is four times
    // 4, and the statement must print 4; the withholding line is left unmarked and prints no rate
    // at all, not even its 7,5.
    s.lines[1].tasaUnica = true;
    s.lines[1].tasa = 4;
    s.devengos = 146100000;
    s.deducciones = 5944000;
    return s;
}

// Four statements, each writer once as plain and once as a draft with excluded concepts, put
// through the same checks. Text read back from the PDF must be the same whichever font path drew
// it.
TEST(StatementPrint, namesWrapLabelsKeepClearAndTheNetSaysWhatItLeavesOut) {
    const QString longNames = QString::fromUtf8("María de los Ángeles Guadalupe Esperanza");
    const struct {
        const char* writer;
        const char* surnames;
    } writers[] = {{"standard fonts", "Fernández de la Torre Villavicencio Ruiz"},
                   {"embedded font", "Fernández de la Torre Villavicencio Łaski"}};
    const struct {
        const char* name;
        bool draft, excluded;
    } kinds[] = {{"plain", false, false}, {"draft, with excluded concepts", true, true}};
    const QString work = tempDir("desprendibles");
    for (const auto& w : writers)
        for (const auto& k : kinds) {
            SCOPED_TRACE(std::string(w.writer) + ", " + k.name);
            StatementHeader h = header();
            h.borrador = k.draft;
            if (k.excluded) {
                h.prototipo = QString::fromUtf8("Excluye el prototipo 1 – Aportes de ley");
                h.excluidos << "110 Préstamo";
            }
            PayStatement s = person(longNames, QString::fromUtf8(w.surnames));
            // The header names what the prototype excludes for the whole run, while this flag says
            // that the exclusion touched this worker. The wording of the net depends on the
            // second.
            s.excluidos = k.excluded;
            // Confirms that each case really takes the writer it is named after; without this,
            // both rounds could pass through the same one.
            EXPECT_EQ(StatementDocument::fitsStandardFonts(h, s), QByteArray(w.writer) == "standard fonts");
            const QString path =
                QDir(work).filePath(QStringLiteral("%1_%2.pdf").arg(w.writer[0]).arg(k.draft ? "b" : "a"));
            StatementDocument::writePdf(h, s, path);
            const QString text = pdfText(path);
            // the whole name over two lines, the surnames kept
            for (const QString& part : (longNames + " " + QString::fromUtf8(w.surnames)).split(' '))
                EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
            // An ellipsis would mean that a text was cut to its column instead of wrapped.
            EXPECT_FALSE(text.contains("...")) << text.toStdString();
            EXPECT_TRUE(text.contains("Centro de Costos: 3 - Producción")) << text.toStdString();
            EXPECT_TRUE(text.contains("Fecha de Expedición: 03/01/2027")) << text.toStdString();
            EXPECT_TRUE(text.contains("Fecha de Ingreso: 30/05/2016"));
            EXPECT_TRUE(text.contains("Fecha de Retiro: 20/01/2027")) << "the contract ended in the period";
            EXPECT_TRUE(text.contains("Forma de Pago: Transferencia"));
            EXPECT_TRUE(text.contains("Recibí conforme:"));
            // a rate shown once, never added up; varying rates not at all
            EXPECT_TRUE(text.contains("Aporte Salud 4 58.440,00")) << text.toStdString();
            EXPECT_TRUE(text.contains("Retención 1.000,00")) << text.toStdString();
            EXPECT_EQ(text.contains("PRENÓMINA – BORRADOR"), k.draft);
            // The same amount appears under one of two labels, never both: "Neto a Pagar" when
            // nothing was left out, "Neto tabulado" when the figure is not what the worker
            // receives.
            EXPECT_EQ(text.contains("Neto a Pagar: $ 1.401.560,00"), !k.excluded);
            EXPECT_EQ(text.contains("Neto tabulado: $ 1.401.560,00"), k.excluded);
            EXPECT_EQ(text.contains("Excluye el prototipo 1 – Aportes de ley"), k.excluded);
            EXPECT_EQ(text.contains("El neto tabulado no incluye los conceptos que excluye el prototipo."),
                      k.excluded);
            // the page as it prints, to look at
            const QString shots = binaryDir() + "/screenshots";
            QDir().mkpath(shots);
            // Draws the first page as a PNG named by writer and kind, for instance
            // desprendible_s_borrador.png. The result of the tool is not checked, so these
            // pictures are an aid for the eye and do not decide the test.
            run("pdftoppm", {"-r", "80", "-png", "-singlefile", path,
                             QStringLiteral("%1/desprendible_%2_%3")
                                 .arg(shots)
                                 .arg(w.writer[0])
                                 .arg(k.draft ? "borrador" : "final")});
        }
}

// Names carry company, source, period, employee and contract. Without the source, a pre-payroll
// run and a final run of the same period would produce files with the same name. The combined file
// has the plural prefix and ends at the period, so it does not match a search for single
// statements.
TEST(StatementPrint, fileNamesCarryTheSource) {
    server::tabulation::ContractRow k;
    k.codEmpr = 2;
    k.codEmpl = 1001;
    k.nroCont = "7";
    const QDate from(2027, 1, 1), to(2027, 1, 31);
    EXPECT_EQ(StatementDocument::fileName(k, from, to, 1),
              "Desprendible_2_acumulados_20270101-20270131_1001_7.pdf");
    EXPECT_EQ(StatementDocument::fileName(k, from, to, 0),
              "Desprendible_2_prenomina_20270101-20270131_1001_7.pdf");
    EXPECT_EQ(StatementDocument::combinedFileName(2, from, to, 0),
              "Desprendibles_2_prenomina_20270101-20270131.pdf");
    TabulationSheet sheet;
    sheet.setRun(SheetRun{2, from, to, 0, -1, "Normal"});
    EXPECT_EQ(sheet.xlsxName(), "Tabulado_2_prenomina_20270101-20270131.xlsx");
    EXPECT_EQ(sheet.csvName(), "Tabulado_2_prenomina_20270101-20270131.csv");
}

// The combined file from the workers' kept pages, and, when a statement was drawn with the
// embedded font, from the statements' own files: either way every page in the register's order.
// The kept pages travel in the part files: a close that finds nothing but the parts (another
// server's workers, whose memory it does not share) needs no statement file.
TEST(StatementBook, theCombinedFileHoldsEveryStatementInTheRegistersOrder) {
    // Each case takes a different way to the same four pages: pages kept in memory by the workers,
    // pages joined from the statement files because one statement has none to keep, and pages
    // found in the part files alone.
    const struct {
        const char* name;
        bool embedded;    // one statement needs the embedded font
        bool partsAlone;  // the close sees the part files only, in a folder of their own
    } cases[] = {{"kept pages", false, false}, {"joined files", true, false}, {"parts alone", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString folder = tempDir("libro");
        const StatementHeader h = header();
        TabulationSheet sheet;
        sheet.setRun(SheetRun{1, h.fecInic, h.fecFina, 1, -1, "Normal"});
        // two workers, the second one's range first in the folder's name order
        server::tabulation::StatementBook books[2];
        const struct {
            int book;
            double empl;
            // The people are added out of order and spread over two books, so neither the order of
            // adding nor that of one book gives the right result. Only the sorted register puts
            // 1001, 2002, 3003 and 4004 in a row.
            const char* surname;
        } people[] = {{1, 3003, "Tercero"}, {0, 1001, "Primero"}, {1, 4004, "Cuarto"}, {0, 2002, "Segundo"}};
        // One list serves every statement: writePdf fills it anew each time and leaves it empty
        // when the embedded font was needed. The book therefore has to take the pages during add,
        // before the next round replaces them.
        QList<QByteArray> pages;
        for (const auto& p : people) {
            PayStatement s = person("Ana", QString::fromUtf8(p.surname));
            s.contract.codEmpl = p.empl;
            if (c.embedded && p.empl == 2002) s.contract.apeEmpl = QString::fromUtf8("Łaski Segundo");
            const QString file = StatementDocument::fileName(s.contract, h.fecInic, h.fecFina, 1);
            StatementDocument::writePdf(h, s, QDir(folder).filePath(file), pages);
            EXPECT_EQ(pages.isEmpty(), c.embedded && p.empl == 2002);
            // A null pointer tells the book that this statement has no kept pages and must be
            // taken from its own file.
            books[p.book].add(s.contract.codEmpl, s.contract.nroCont, file,
                              pages.isEmpty() ? nullptr : &pages);
            sheet.add(s, QString());
        }
        books[0].save(server::tabulation::StatementBook::partPath(folder, 1, 2));
        books[1].save(server::tabulation::StatementBook::partPath(folder, 3, 4));
        if (c.partsAlone) {
            const QString elsewhere = tempDir("libro_otro_servidor");
            // The part files begin with a dot, so they are listed only with QDir::Hidden; without
            // it the copy would find nothing.
            for (const QString& part :
                 QDir(folder).entryList({".desprendibles_*"}, QDir::Files | QDir::Hidden))
                ASSERT_TRUE(QFile::copy(QDir(folder).filePath(part), QDir(elsewhere).filePath(part)));
            // Removing the first folder takes the single statements away, so the combined file can
            // come from nowhere but the copied parts.
            QDir(folder).removeRecursively();
            folder = elsewhere;
        }
        sheet.sort();
        const QString path = QDir(folder).filePath("Desprendibles.pdf");
        server::tabulation::StatementBook::writeCombined(folder, sheet, path);
        EXPECT_EQ(pdfPages(path), 4);
        // Each surname tells its place in the order. The embedded-font case prints "Łaski
        // Segundo", which still contains the word looked for on page 2.
        const char* const order[] = {"Primero", "Segundo", "Tercero", "Cuarto"};
        for (int page = 1; page <= 4; ++page)
            EXPECT_TRUE(pdfText(path, page).contains(QString::fromUtf8(order[page - 1]))) << page;
        EXPECT_TRUE(QDir(folder).entryList({".desprendibles_*"}, QDir::Files | QDir::Hidden).isEmpty())
            << "the parts are gone";
    }
}

// ---- whole runs of the demo ----

class RunDocuments : public TabulationServerTest {};

// The default prototype of company 2, the demo's English company.
int defaultPrototype(db::Connection& c, int company) {
    // A company without a configured prototype gives -1, which the caller's check for zero or more
    // turns into a failure.
    const Variant v =
        c.scalar("SELECT COD_PROE FROM PE_CONFI WHERE COD_EMPR = :E", {{"E", FieldType::SmallInt, company}});
    return v.isEmptyOrNull() ? -1 : v.toInt();
}

// Works out from the database which contracts the prototype touched and compares that with the
// wording of every statement. The order of the combined file is then checked against the CSV.
TEST_P(RunDocuments, anEnglishCompanysRunSaysWhatItsPrototypeLeavesOutAndPrintsEveryStatementInOrder) {
    db::Connection& c = testDb(*server);
    TabulationCase t;
    t.company = 2;
    t.codProt = defaultPrototype(c, 2);
    ASSERT_GE(t.codProt, 0);
    const TabulationOutcome o = runTabulation(*server, t, 2);
    for (const WorkerAnswer& w : o.workers) ASSERT_EQ(w.code, 0) << w.error.toStdString();
    ASSERT_EQ(o.close.code, 0) << o.close.error.toStdString();
    ASSERT_GT(o.contracts, 0);
    const QStringList names = o.names();
    // file names do not follow the language: scripts read them
    const QString period = "2_acumulados_20240301-20240331";
    EXPECT_EQ(names.filter(QRegularExpression("^Desprendible_" + period + "_.*\\.pdf$")).size(), o.contracts);
    for (const QString& f : {"Tabulado_" + period + ".xlsx", "Tabulado_" + period + ".csv",
                             "Resumen_" + period + ".pdf", "Desprendibles_" + period + ".pdf"})
        EXPECT_TRUE(names.contains(f)) << f.toStdString() << " in " << names.join(' ').toStdString();

    // contracts the prototype touched, by an aggregate of their own
    const data::Packet touched = c.select(
        "SELECT DISTINCT M.COD_EMPL, M.NRO_CONT FROM NM_ACUMU M WHERE M.COD_EMPR = 2 AND M.FEC_ACUM >= "
        "'2024-03-01 00:00:00' AND M.FEC_ACUM < '2024-04-01 00:00:00' AND M.COD_CONC IN (SELECT P.COD_CONC "
        "FROM "
        "NM_PROTO P WHERE P.COD_EMPR = 2 AND P.COD_PROT = :P)",
        {{"P", FieldType::SmallInt, t.codProt}});
    // The key is employee and contract joined by an underscore, such as 1001_7, so that it can be
    // compared with a piece of the file name. The code is printed without decimals because the
    // column is read as a double.
    QSet<QString> excluded;
    for (const VariantArray& r : touched.rows)
        excluded.insert(QString::number(r[0].toDouble(), 'f', 0) + "_" + r[1].toString().trimmed());
    int tabulated = 0, plain = 0;
    for (const QString& f : names.filter(QRegularExpression("^Desprendible_"))) {
        // Fields 4 and 5 of Desprendible_2_acumulados_20240301-20240331_1001_7.pdf are
        // "1001_7.pdf"; dropping the last four characters leaves 1001_7, the form of the keys
        // above.
        const QString key = f.section('_', 4, 5).chopped(4);
        const QString text = pdfText(o.path(f));
        EXPECT_TRUE(text.contains("Pay Statement") && text.contains("Employee:")) << text.toStdString();
        const bool ex = excluded.contains(key);
        // The two labels follow the worker, while the line naming the prototype below is expected
        // on every statement, touched or not.
        EXPECT_EQ(text.contains("Tabulated Net:"), ex) << f.toStdString() << "\n" << text.toStdString();
        EXPECT_EQ(text.contains("Net Pay:"), !ex) << f.toStdString();
        EXPECT_TRUE(text.contains("Excludes prototype " + QString::number(t.codProt)));
        if (ex && tabulated == 0) {
            // one English statement as it prints, to look at
            const QString shots = binaryDir() + "/screenshots";
            QDir().mkpath(shots);
            run("pdftoppm", {"-r", "80", "-png", "-singlefile", o.path(f), shots + "/desprendible_ingles"});
        }
        (ex ? tabulated : plain) += 1;
    }
    EXPECT_GT(tabulated, 0) << "the demo's default prototype must touch some contract";

    const QString summary = pdfText(o.path("Resumen_" + period + ".pdf"));
    EXPECT_TRUE(summary.contains("Payments Tabulation Summary")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("Excluded concepts")) << summary.toStdString();
    const data::Packet concepts =
        c.select("SELECT COD_CONC FROM NM_PROTO WHERE COD_EMPR = 2 AND COD_PROT = :P",
                 {{"P", FieldType::SmallInt, t.codProt}});
    for (const VariantArray& r : concepts.rows)
        EXPECT_TRUE(summary.contains(QString::number(r[0].toInt()) + " ")) << r[0].toInt();

    // one file with every statement, in the register's order (the CSV's rows)
    const QString combined = o.path("Desprendibles_" + period + ".pdf");
    // A long statement may take more than one page, so the count is a lower limit.
    EXPECT_GE(pdfPages(combined), o.contracts);
    QFile csv(o.path("Tabulado_" + period + ".csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    QStringList rows = QString::fromUtf8(csv.readAll()).split("\r\n", Qt::SkipEmptyParts);
    EXPECT_TRUE(rows.first().contains("Employee Code;Identification;Contract")) << rows.first().toStdString();
    const QString all = pdfText(combined);
    qsizetype at = 0;
    // The first row is the header and the last one the totals; both are skipped.
    for (int i = 1; i + 1 < rows.size(); ++i) {
        const QStringList cells = rows[i].split(';');
        const QString who = "Contract: " + cells[2];
        // Each search starts behind the previous hit. A contract that is missing gives -1 and one
        // that stands too early is not found again, so the same check catches both.
        const qsizetype next = all.indexOf(who, at);
        ASSERT_GE(next, at) << "contract " << cells[2].toStdString() << " out of order";
        // Moving one character on makes two employees with the same contract number need two
        // separate hits.
        at = next + 1;
    }
}

// The same run over the pre-payroll source. Company and month come from the defaults of
// TabulationCase, which is why the expected names begin with 1_prenomina and March 2024.
TEST_P(RunDocuments, aPrePayrollRunIsMarkedAsADraftOnEveryDocument) {
    TabulationCase t;
    t.origen = 0;
    const TabulationOutcome o = runTabulation(*server, t, 1);
    ASSERT_EQ(o.close.code, 0) << o.close.error.toStdString();
    const QString period = "1_prenomina_20240301-20240331";
    const QStringList statements = o.names().filter(QRegularExpression("^Desprendible_" + period + "_"));
    ASSERT_FALSE(statements.isEmpty()) << o.names().join(' ').toStdString();
    EXPECT_TRUE(pdfText(o.path(statements.first())).contains("PRENÓMINA – BORRADOR"));
    EXPECT_TRUE(pdfText(o.path("Resumen_" + period + ".pdf")).contains("PRENÓMINA – BORRADOR"));
    // An xlsx is a zip archive, and its texts are kept in this shared table, so the mark can be
    // read without a spreadsheet program.
    const QString sheet =
        run("unzip", {"-p", o.path("Tabulado_" + period + ".xlsx"), "xl/sharedStrings.xml"});
    EXPECT_TRUE(sheet.contains("<t>PRENÓMINA – BORRADOR</t>")) << sheet.left(400).toStdString();
}

// Every RunDocuments test runs once on SQLite and once on PostgreSQL, with the database named in
// the test's name.
INSTANTIATE_TEST_SUITE_P(Db, RunDocuments, ::testing::Values(ServerDb::SQLite, ServerDb::PostgreSQL),
                         serverDbName);

}  // namespace
}  // namespace veltra::test
