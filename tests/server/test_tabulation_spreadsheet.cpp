// The run's spreadsheet as a spreadsheet program reads it (openpyxl): every value and its format,
// the frozen heading and code columns, the autofilter, the widths, texts with XML's and the
// spreadsheet's own special characters read back as written; the CSV of the same rows byte for
// byte; the workers' parts merged whether kept in memory or read from a file; and the compressed
// pieces the workbook is made of join into the text they stand for.
#include "platform/error.h"
#include "server/tabulation/tabulation_sheet.h"
#include "server/xlsx/deflated.h"
#include "support/testenv.h"

#include <gtest/gtest.h>
#include <zlib.h>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace veltra::test {
namespace {

using server::tabulation::Cents;
using server::tabulation::ConceptLine;
using server::tabulation::PayStatement;
using server::tabulation::TabulationSheet;

ConceptLine line(int code, char kind, const char* name, const char* unit, double quantity, Cents value) {
    ConceptLine l;
    l.codConc = code;
    l.tipConc = QLatin1Char(kind);
    l.nomConc = QString::fromUtf8(name);
    l.unidad = QString::fromUtf8(unit);
    l.cantidad = quantity;
    (kind == 'D' ? l.devengo : l.deduccion) = value;
    return l;
}

// Two contracts: one with a quantity, a deduction and texts that need escaping or quoting; one
// whose concept 5 is an earning, so that code gets a column per kind.
TabulationSheet twoContracts() {
    TabulationSheet sheet;
    PayStatement a;
    a.contract.codEmpl = 1001;
    a.contract.relEmpl = "CC 123";
    a.contract.nroCont = "1";
    a.contract.apeEmpl = QString::fromUtf8("Pérez & <Hijos>");
    a.contract.nomEmpl = "  Ana";
    a.contract.nomCarg = "=HYPERLINK(\"x\")";
    a.lines << line(1, 'D', "Sueldo Básico", "Días", 30, 140746700) << line(5, 'R', "Salud", "", 0, 5629868);
    a.devengos = 140746700;
    a.deducciones = 5629868;
    sheet.add(a, "Ventas; Norte \"B\"");
    PayStatement b;
    b.contract.codEmpl = 1002;
    b.contract.nroCont = "2";
    b.contract.apeEmpl = QString::fromUtf8("Gómez\x01");
    b.contract.nomEmpl = "_x0041_";
    b.contract.relEmpl = "CC\r9";
    b.lines << line(1, 'D', "Sueldo Básico", "Días", 15.5, 70373350) << line(5, 'D', "Salud", "", 0, 100);
    b.devengos = 70373450;
    sheet.add(b, QString());
    sheet.sort();
    return sheet;
}

const char* const kReader = R"(
import json, sys, zipfile, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
cells = {}
for row in ws.iter_rows():
    for c in row:
        if c.value is not None or c.font.b:
            cells[c.coordinate] = {"v": c.value, "f": c.number_format, "b": bool(c.font.b),
                                   "w": bool(c.alignment.wrap_text)}
print(json.dumps({"title": ws.title, "freeze": ws.freeze_panes, "filter": ws.auto_filter.ref,
                  "rows": ws.max_row, "cols": ws.max_column, "widthA": ws.column_dimensions["A"].width,
                  "widthG": ws.column_dimensions["G"].width, "cells": cells,
                  "strings": zipfile.ZipFile(sys.argv[1]).read("xl/sharedStrings.xml").decode()}))
)";

TEST(TabulationSpreadsheet, aSpreadsheetProgramReadsBackEveryValueFormatAndText) {
    const QString path = QDir(tempDir("hoja")).filePath("Tabulado.xlsx");
    twoContracts().writeXlsx(path);
    QProcess p;
    // Debian's interpreter: another python3 first on PATH may not see Debian's openpyxl
    p.start("/usr/bin/python3", {"-c", kReader, path});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    const QJsonObject cells = doc["cells"].toObject();
    const auto cell = [&](const char* ref) { return cells[ref].toObject(); };

    EXPECT_EQ(doc["title"].toString(), "Tabulado");
    EXPECT_EQ(doc["freeze"].toString(), "C2") << "the heading row and the code and identity columns";
    EXPECT_EQ(doc["filter"].toString(), "A1:N3") << "over the contracts, not the totals";
    EXPECT_EQ(doc["rows"].toInt(), 4);
    EXPECT_EQ(doc["cols"].toInt(), 14);
    EXPECT_NEAR(doc["widthA"].toDouble(), 16.71, 0.01);
    EXPECT_NEAR(doc["widthG"].toDouble(), 26.71, 0.01);

    const struct {
        const char* ref;
        const char* text;
    } texts[] = {{"A1", "Código Empleado"},
                 {"H1", "1 Sueldo Básico (Días)"},
                 {"I1", "1 Sueldo Básico"},
                 {"J1", "5 Salud (Dev.)"},
                 {"K1", "5 Salud (Ded.)"},
                 {"N1", "Neto a Pagar"},
                 {"D2", "Pérez & <Hijos>"},
                 {"E2", "  Ana"},
                 {"F2", "Ventas; Norte \"B\""},
                 {"G2", "=HYPERLINK(\"x\")"},  // a text cell: no formula guard needed
                 {"A4", "Totales"}};
    for (const auto& t : texts) EXPECT_EQ(cell(t.ref)["v"].toString(), QString::fromUtf8(t.text)) << t.ref;
    EXPECT_FALSE(cells.contains("F3")) << "an empty text is no cell";
    // what XML cannot hold is stored as the spreadsheet's escape, which Excel reads back; a text
    // that looks like one has its underscore escaped (openpyxl keeps both as stored)
    const QString strings = doc["strings"].toString();
    EXPECT_TRUE(strings.contains(QString::fromUtf8("<t>Gómez_x0001_</t>"))) << strings.toStdString();
    EXPECT_TRUE(strings.contains("<t>_x005F_x0041_</t>"));
    EXPECT_TRUE(strings.contains("<t>CC_x000D_9</t>")) << "a carriage return XML would read as a line feed";
    EXPECT_EQ(strings.count("<si>"), 25) << "each text once";
    EXPECT_TRUE(cell("A1")["b"].toBool() && cell("A1")["w"].toBool()) << "headings bold and wrapped";

    const struct {
        const char* ref;
        double value;
        const char* format;
        bool bold;
    } numbers[] = {{"A2", 1001, "0", false},
                   {"H2", 30, "#,##0.##", false},
                   {"I2", 1407467, "#,##0.00", false},
                   {"K2", -56298.68, "#,##0.00", false},
                   {"N2", 1351168.32, "#,##0.00", false},
                   {"H3", 15.5, "#,##0.##", false},
                   {"J3", 1, "#,##0.00", false},
                   {"H4", 45.5, "#,##0.##", true},
                   {"I4", 2111200.5, "#,##0.00", true},
                   {"N4", 2054902.82, "#,##0.00", true}};
    for (const auto& n : numbers) {
        EXPECT_DOUBLE_EQ(cell(n.ref)["v"].toDouble(), n.value) << n.ref;
        EXPECT_EQ(cell(n.ref)["f"].toString(), n.format) << n.ref;
        EXPECT_EQ(cell(n.ref)["b"].toBool(), n.bold) << n.ref;
    }
    EXPECT_TRUE(cell("B4")["b"].toBool()) << "the totals row is bold across, blanks included";
}

TEST(TabulationSpreadsheet, theCsvHoldsTheSameRowsQuotedWithTheDecimalSeparator) {
    TabulationSheet sheet = twoContracts();
    sheet.setDecimalSeparator(QLatin1Char(','));
    const QString path = QDir(tempDir("hoja_csv")).filePath("Tabulado.csv");
    sheet.writeCsv(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_EQ(lines.size(), 5) << "four lines, each ended by CR LF";
    EXPECT_EQ(lines[0],
              "\xEF\xBB\xBF"
              "Código Empleado;Identificación;Contrato;Apellidos;Nombres;Centro de Costos;Cargo;"
              "1 Sueldo Básico (Días);1 Sueldo Básico;5 Salud (Dev.);5 Salud (Ded.);Total Devengos;"
              "Total Deducciones;Neto a Pagar\r");
    EXPECT_EQ(lines[1],
              "1001;CC 123;1;Pérez & <Hijos>;  Ana;\"Ventas; Norte \"\"B\"\"\";\"'=HYPERLINK(\"\"x\"\")\";30;"
              "1407467,00;;-56298,68;1407467,00;56298,68;1351168,32\r");
    EXPECT_EQ(lines[2],
              "1002;\"CC\r9\";2;Gómez\x01;_x0041_;;;15,5;703733,50;1,00;;703734,50;0,00;703734,50\r");
    EXPECT_EQ(lines[3].toStdString(),
              "Totales;;;;;;;45,5;2111200,50;1,00;-56298,68;2111201,50;56298,68;2054902,82\r");
}

// A worker's part is kept in memory for its run's close; a part another server left is read from
// its file. Either way the close merges the same rows and leaves no part behind.
TEST(TabulationParts, theCloseMergesKeptPartsAndPartsReadFromAnotherServersFiles) {
    const TabulationSheet whole = twoContracts();
    const QString here = tempDir("partes_aqui");
    const QString there = tempDir("partes_alla");
    whole.savePart(TabulationSheet::partPath(here, 1, 2));
    QFile::copy(TabulationSheet::partPath(here, 1, 2), TabulationSheet::partPath(there, 1, 2));
    for (const QString& folder : {here, there}) {
        TabulationSheet merged;
        ASSERT_TRUE(TabulationSheet::mergeParts(folder, merged)) << folder.toStdString();
        ASSERT_EQ(merged.rowCount(), 2);
        EXPECT_EQ(merged.rows()[0].apeEmpl, whole.rows()[0].apeEmpl);
        EXPECT_EQ(merged.rows()[1].valores, whole.rows()[1].valores);
        EXPECT_EQ(merged.headings(), whole.headings());
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    QFile broken(TabulationSheet::partPath(there, 3, 4));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("no es una parte");
    broken.close();
    TabulationSheet merged;
    EXPECT_THROW(TabulationSheet::mergeParts(there, merged), Error);
}

TEST(DeflatedPieces, piecesJoinIntoOneStreamOfTheWholeText) {
    QByteArray whole;
    for (int i = 0; i < 20000; ++i) whole += "<row r=\"" + QByteArray::number(i) + "\"><c><v>1</v></c></row>";
    const qsizetype third = whole.size() / 3;
    const std::vector<server::xlsx::Deflated> pieces{
        server::xlsx::Deflated::piece(whole.left(third), false, 3),
        server::xlsx::Deflated::piece(QByteArray(), false, 3),  // an empty block of rows
        server::xlsx::Deflated::piece(whole.mid(third, third), false, 3),
        server::xlsx::Deflated::piece(whole.mid(2 * third), true, 3)};
    const server::xlsx::Deflated joined = server::xlsx::Deflated::join(pieces);
    EXPECT_EQ(joined.size, quint64(whole.size()));
    EXPECT_EQ(joined.crc,
              quint32(crc32(0, reinterpret_cast<const Bytef*>(whole.constData()), uInt(whole.size()))));

    z_stream z{};
    ASSERT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
    QByteArray out(whole.size() + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(joined.bytes.constData()));
    z.avail_in = uInt(joined.bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END) << "the last piece ends the stream";
    out.resize(qsizetype(z.total_out));
    inflateEnd(&z);
    EXPECT_EQ(out, whole);
}

}  // namespace
}  // namespace veltra::test
