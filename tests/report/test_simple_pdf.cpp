#include "platform/error.h"
#include "platform/report/simple_pdf.h"
#include "support/testenv.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QProcess>

using namespace veltra;
using report::SimplePdf;
using report::StandardFont;

namespace {

struct Tool {
    QString out, err;
};

// Waits up to 30 seconds and reports no failure of its own. A program that cannot start leaves
// both texts empty, so it is the checks on expected output that fail, while a check for an empty
// `err` would pass by itself.
Tool runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return {QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Takes the first line that starts with the key and a colon, so "Pages" does not match a line such
// as "Page size:". The padding after the colon is trimmed; a missing key gives an empty text,
// which equals no expected value here.
QString pdfInfo(const Tool& info, const QString& key) {
    for (const QString& line : info.out.split('\n'))
        if (line.startsWith(key + ':')) return line.mid(key.size() + 1).trimmed();
    return {};
}

// Returns the path so that the call can stand directly in a tool's argument list.
QString saved(const SimplePdf& pdf, const QString& name) {
    const QString path = QDir(test::tempDir("simplepdf")).filePath(name);
    pdf.save(path);
    return path;
}

}  // namespace

TEST(SimplePdf, AccentedTextAndTitleReadBackExactly) {
    SimplePdf pdf;
    // The Ω has no place in WinAnsi, the encoding of the page text, yet the title must keep it:
    // the title needs an encoding of its own.
    pdf.setTitle("Desprendible de Pago - Ana María Núñez (Ω)");
    pdf.setFont(StandardFont::HelveticaBold, 14)
        .drawText(306, 60, "Compañía Demostración S.A.", SimplePdf::Align::Center);
    // Parentheses and the backslash (one in the text, two in the source) delimit and escape PDF
    // strings, so they must be escaped on writing or the string ends early. The euro sign is in
    // WinAnsi but not in Latin-1.
    pdf.setFont(StandardFont::Helvetica, 9).drawText(40, 90, "Señora Ana <Pérez> (\\ única) €");
    pdf.drawText(572, 110, "Neto a Pagar: 1.234.567,89", SimplePdf::Align::Right);
    const QString path = saved(pdf, "acentos.pdf");

    const QString text = runTool("pdftotext", {"-layout", path, "-"}).out;
    EXPECT_TRUE(text.contains("Compañía Demostración S.A.")) << text.toStdString();
    EXPECT_TRUE(text.contains("Señora Ana <Pérez> (\\ única) €")) << text.toStdString();
    EXPECT_TRUE(text.contains("Neto a Pagar: 1.234.567,89"));
    const Tool info = runTool("pdfinfo", {path});
    EXPECT_EQ(pdfInfo(info, "Title"), "Desprendible de Pago - Ana María Núñez (Ω)");
    EXPECT_EQ(pdfInfo(info, "Pages"), "1");
    EXPECT_TRUE(info.err.isEmpty()) << "a broken cross-reference table makes poppler complain: "
                                    << info.err.toStdString();
}

TEST(SimplePdf, ManyPagesWithCorrectOffsets) {
    SimplePdf pdf;
    for (int p = 1; p <= 7; ++p) {
        // Seven calls must give seven pages: the first one may not leave a blank page in front.
        pdf.newPage();
        // The gray goes back to 0 after the fill, so that the frame, the line and the text are
        // drawn in black.
        pdf.setGray(0.9).fillRect(QRectF(34, 34, 544, 14)).setGray(0);
        pdf.strokeRect(QRectF(34, 34, 544, 14)).drawLine(34, 60, 578, 60);
        for (int i = 1; i <= 40; ++i)
            pdf.drawText(40, 60 + i * 16, QString("Página %1 renglón %2").arg(p).arg(i));
    }
    EXPECT_EQ(pdf.pageCount(), 7);
    const QString path = saved(pdf, "paginas.pdf");
    const Tool info = runTool("pdfinfo", {path});
    EXPECT_EQ(pdfInfo(info, "Pages"), "7");
    EXPECT_TRUE(info.err.isEmpty()) << info.err.toStdString();
    // Reading page 7 alone shows that its content belongs to it: the last line of the loop is
    // there, and nothing of page 6.
    const QString last = runTool("pdftotext", {"-f", "7", "-l", "7", path, "-"}).out;
    EXPECT_TRUE(last.contains("Página 7 renglón 40")) << last.toStdString();
    EXPECT_FALSE(last.contains("Página 6"));
}

// No newPage() and no drawing come before the save; the writer must supply the one page itself.
TEST(SimplePdf, AnEmptyDocumentIsOneBlankPage) {
    const Tool info = runTool("pdfinfo", {saved(SimplePdf(), "vacio.pdf")});
    EXPECT_EQ(pdfInfo(info, "Pages"), "1");
    EXPECT_TRUE(info.err.isEmpty()) << info.err.toStdString();
}

TEST(SimplePdf, TextOutsideWinAnsiIsReplacedNotBroken) {
    // A hexadecimal escape in C++ swallows all the hex digits that follow it, so the literals are
    // split where a plain "b" or "d" comes next. In "Łódź" the Ł and ź become "?" while ó is the
    // byte F3. The emoji takes two UTF-16 units but must give one mark, and CR LF gives two
    // blanks, one for each character.
    struct Case {
        const char* name;
        QString text;
        const char* winAnsi;
    } cases[] = {
        {"spanish letters", "ñÑáéíóúÁÉÍÓÚüÜ¿¡",
         "\xF1\xD1\xE1\xE9\xED\xF3\xFA\xC1\xC9\xCD\xD3\xDA\xFC\xDC\xBF\xA1"},
        {"euro and quotes", "€ “x” – —", "\x80 \x93x\x94 \x96 \x97"},
        {"polish letters", "Łódź",
         "?\xF3"
         "d?"},
        {"emoji is one mark",
         QString::fromUtf8("a\xF0\x9F\x98\x80"
                           "b"),
         "a?b"},
        {"line breaks and tabs", "a\r\nb\tc", "a  b c"},
        {"control character", QString("a") + QChar(7) + "b", "a?b"},
    };
    for (const Case& c : cases) EXPECT_EQ(report::toWinAnsi(c.text), QByteArray(c.winAnsi)) << c.name;

    SimplePdf pdf;
    // The same replacement seen through a whole file: Ł, ź, the emoji and Ω each read back as one
    // "?", and the text after them survives.
    pdf.drawText(40, 40, QString::fromUtf8("Łódź \xF0\x9F\x98\x80 Ω fin"));
    const QString text = runTool("pdftotext", {saved(pdf, "fuera.pdf"), "-"}).out;
    EXPECT_TRUE(text.contains("?ód? ? ? fin")) << text.toStdString();
}

TEST(SimplePdf, WidthsAreHelveticasAndPlaceAlignedText) {
    struct Case {
        const char* name;
        QString text;
        StandardFont font;
        // Helvetica's widths are thousandths of the font size. A digit is 556 wide, so ten digits
        // at size 10 take 10 * 556 * 10 / 1000 = 55.6. At size 1000 the sum is in the font's own
        // units, and é counts as e, 556.
        double size, width;
    } cases[] = {
        {"digits", "1234567890", StandardFont::Helvetica, 10, 55.6},
        {"bold capitals", "NETO", StandardFont::HelveticaBold, 10, 7.22 + 6.67 + 6.11 + 7.78},
        {"accents as their letters", "Pérez", StandardFont::Helvetica, 1000, 667 + 556 + 333 + 556 + 500},
        {"empty", "", StandardFont::Helvetica, 9, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(report::textWidth(c.text, c.font, c.size), c.width, 1e-6) << c.name;

    // right-aligned text ends at x: poppler's bounding box says where the run lies
    SimplePdf pdf;
    // The run is 55.6 wide, so right-aligned at 500 it starts at 444.4. Centred on 306 it has 27.8
    // on each side, from 278.2 to 333.8.
    pdf.setFont(StandardFont::Helvetica, 10).drawText(500, 100, "1234567890", SimplePdf::Align::Right);
    pdf.drawText(306, 140, "1234567890", SimplePdf::Align::Center);
    const QString html = runTool("pdftotext", {"-bbox", saved(pdf, "alineado.pdf"), "-"}).out;
    EXPECT_TRUE(html.contains("xMin=\"444.400000\" ") && html.contains("xMax=\"500.000000\""))
        << html.toStdString();
    EXPECT_TRUE(html.contains("xMin=\"278.200000\" ") && html.contains("xMax=\"333.800000\""))
        << html.toStdString();
}

TEST(SimplePdf, ElidedTextFitsItsColumn) {
    SimplePdf pdf;
    pdf.setFont(StandardFont::Helvetica, 9);
    EXPECT_EQ(pdf.elided("Salario", 100), "Salario");
    const QString cut = pdf.elided("Bonificación por productividad del trimestre anterior", 80);
    EXPECT_TRUE(cut.endsWith("...")) << cut.toStdString();
    EXPECT_LE(report::textWidth(cut, StandardFont::Helvetica, 9), 80);
    // Not even the three dots fit in a width of 1, so the result is empty instead of overflowing
    // the column.
    EXPECT_EQ(pdf.elided("Salario", 1), "");
}

TEST(SimplePdf, UnwritableFileNamesTheFile) {
    // Caught by hand, since EXPECT_THROW would not let the message be compared.
    try {
        SimplePdf().save("/no/existe/colilla.pdf");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "No fue posible escribir el archivo /no/existe/colilla.pdf");
    }
}

TEST(SimplePdf, ElidedRunsDrawTheElidedText) {
    struct Case {
        const char* name;
        QString text;
        double width;
    } cases[] = {
        {"fits", "Salario", 100},
        {"cut", "Bonificación por productividad (trimestre) anterior", 80},
        {"cut at a space", "Horas extra      nocturnas festivas", 60},
        {"nothing fits", "Salario", 1},
        {"outside WinAnsi", QString::fromUtf8("Łódź \xF0\x9F\x98\x80 Ω concepto largo de prueba"), 50},
    };
    for (const Case& c : cases) {
        // Three ways to the same drawing: elide and then draw, draw elided from the text, and draw
        // elided from bytes already in WinAnsi. Whole documents are compared byte for byte, so
        // toPdf() must not put anything in them that changes from one object to the next.
        SimplePdf byText, byRun, byBytes;
        // Eliding measures with the current font, so the three documents need the same one before
        // the cut is made.
        for (SimplePdf* pdf : {&byText, &byRun, &byBytes}) pdf->setFont(StandardFont::Helvetica, 9);
        byText.drawText(40, 40, byText.elided(c.text, c.width));
        byRun.drawElided(40, 40, c.text, c.width);
        // Here the text is converted before it is cut. The emoji is already a single "?" by then,
        // and the cut must still fall where it does for the Unicode text.
        byBytes.drawElidedWinAnsi(40, 40, report::toWinAnsi(c.text), c.width);
        EXPECT_EQ(byRun.toPdf(), byText.toPdf()) << c.name;
        EXPECT_EQ(byBytes.toPdf(), byText.toPdf()) << c.name;
    }
}

// Pages read as the document is written make the same bytes as the same pages held in memory;
// a page read short is an error and leaves no file.
TEST(SimplePdf, StreamedPagesWriteTheSameDocument) {
    SimplePdf drawn;
    drawn.setTitle("Desprendibles").setCreator("Veltra");
    for (int i = 0; i < 3; ++i) {
        drawn.newPage();
        drawn.drawText(72, 700, QString("Página %1 ñandú").arg(i + 1));
    }
    const QList<QByteArray> pages = drawn.pages();
    SimplePdf held;
    held.setTitle("Desprendibles").setCreator("Veltra");
    held.appendPages(pages, true);
    QList<qint64> sizes;
    for (const QByteArray& p : pages) sizes << p.size();
    SimplePdf streamed;
    streamed.setTitle("Desprendibles").setCreator("Veltra");
    const QString path = QDir(test::tempDir("simplepdf")).filePath("streamed.pdf");
    streamed.saveStreamed(
        path, sizes, [&](int i) { return pages[i]; }, true);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), held.toPdf());
    f.close();

    EXPECT_THROW(streamed.saveStreamed(
                     path, sizes, [&](int i) { return pages[i].left(1); }, true),
                 Error);
    EXPECT_FALSE(QFile::exists(path));
}
