#include "platform/error.h"
#include "platform/report/pdf_writer.h"
#include "support/testenv.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <vector>

using namespace veltra;

namespace {
// The text of a PDF as poppler reads it: what a person opening the file would see.
QString pdfText(const QString& path) {
    QProcess p;
    p.start("pdftotext", {"-layout", path, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
int pdfPages(const QString& path) {
    QProcess p;
    p.start("pdfinfo", {path});
    p.waitForFinished(30000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return -1;
}
}  // namespace

TEST(PdfWriter, WritesReadableTextWithAccentsAndPageFields) {
    const QString path = QDir(test::tempDir("pdf")).filePath("colilla.pdf");
    report::PageSetup setup;
    setup.title = "Colilla";
    setup.header = "Empresa Demostración S.A.";
    setup.footer = "Página {page} de {pages}";
    report::writeHtmlToPdf("<h1>Colilla de pago</h1><p>Señora " + report::htmlEscape("Ana <Pérez>") +
                               "</p><table><tr><td>Neto a pagar</td><td>1.234.567,89</td></tr></table>",
                           path, setup);
    const QString text = pdfText(path);
    EXPECT_TRUE(text.contains("Colilla de pago"));
    EXPECT_TRUE(text.contains("Señora Ana <Pérez>"));
    EXPECT_TRUE(text.contains("1.234.567,89"));
    EXPECT_TRUE(text.contains("Empresa Demostración S.A."));
    EXPECT_TRUE(text.contains("Página 1 de 1"));
}

TEST(PdfWriter, LongDocumentsFlowOverPages) {
    QString html;
    for (int i = 1; i <= 300; ++i) html += QString("<p>Renglón %1</p>").arg(i);
    const QString path = QDir(test::tempDir("pdf")).filePath("largo.pdf");
    report::PageSetup setup;
    setup.footer = "Página {page} de {pages}";
    report::writeHtmlToPdf(html, path, setup);
    const int pages = pdfPages(path);
    EXPECT_GT(pages, 3);
    const QString text = pdfText(path);
    EXPECT_TRUE(text.contains("Renglón 300"));
    EXPECT_TRUE(text.contains(QString("Página %1 de %1").arg(pages)));
}

TEST(PdfWriter, UnwritableFileNamesTheFile) {
    try {
        report::writeHtmlToPdf("<p>x</p>", "/no/existe/colilla.pdf");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "No fue posible escribir el archivo /no/existe/colilla.pdf");
    }
}

TEST(PdfWriter, ThreadsRenderAtTheSameTime) {
    std::atomic<int> ok{0};
    std::vector<QThread*> threads;
    for (int t = 0; t < 4; ++t) {
        threads.push_back(QThread::create([&ok, t] {
            for (int i = 0; i < 5; ++i) {
                QByteArray pdf = report::htmlToPdf(QString("<p>Hilo %1 documento %2</p>").arg(t).arg(i));
                if (pdf.startsWith("%PDF") && pdf.size() > 500) ++ok;
            }
        }));
        threads.back()->start();
    }
    for (QThread* th : threads) {
        th->wait();
        delete th;
    }
    EXPECT_EQ(ok.load(), 20);
}
