// A small PDF writer for documents laid out at fixed positions: pages of text runs in the
// standard Helvetica fonts (nothing embedded, so a page costs a few hundred bytes and no font
// work), lines and filled or outlined rectangles. Positions are points from the page's top-left
// corner; text is placed by its baseline and aligned left, centred or right on x. Text outside
// WinAnsi is drawn as "?". Needs no QGuiApplication.
// One object is used by one thread at a time; separate objects may be written in parallel.
#pragma once

#include "platform/report/standard_fonts.h"

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>

namespace veltra::report {

class SimplePdf {
  public:
    enum class Align { Left, Center, Right };

    static constexpr QSizeF kLetter{612, 792};
    static constexpr QSizeF kA4{595.276, 841.89};

    explicit SimplePdf(QSizeF pageSize = kLetter);

    SimplePdf& setTitle(const QString& title);  // the document's title in the PDF's information
    SimplePdf& setCreator(const QString& creator);
    SimplePdf& newPage();  // drawing before the first call starts page 1
    SimplePdf& setFont(StandardFont font, double size);
    SimplePdf& setGray(double level);  // fill and stroke colour, 0 black .. 1 white
    SimplePdf& drawText(double x, double baseline, const QString& text, Align align = Align::Left);
    // The same for text already in WinAnsi (toWinAnsi), so a text drawn often is converted once.
    SimplePdf& drawWinAnsi(double x, double baseline, QByteArrayView text, Align align = Align::Left);
    // Text cut with "..." to fit width points, converted and measured once.
    SimplePdf& drawElided(double x, double baseline, const QString& text, double width,
                          Align align = Align::Left);
    SimplePdf& drawElidedWinAnsi(double x, double baseline, QByteArrayView text, double width,
                                 Align align = Align::Left);
    SimplePdf& drawLine(double x1, double y1, double x2, double y2, double width = 0.5);
    SimplePdf& fillRect(const QRectF& rect);
    SimplePdf& strokeRect(const QRectF& rect, double width = 0.5);

    QSizeF pageSize() const { return size_; }
    int pageCount() const { return int(pages_.size()); }
    // The pages' content streams; each stands on its own, so the pages of several documents of
    // the same page size make one document by appending them, as written or deflated (zlib).
    const QList<QByteArray>& pages() const { return pages_; }
    SimplePdf& appendPages(const QList<QByteArray>& pages, bool deflated = false);
    double textWidth(const QString& text) const;  // in the current font, points
    // The text cut with "..." so that it fits in width points in the current font.
    QString elided(const QString& text, double width) const;
    // The same for WinAnsi text: how many of its leading bytes to keep before the "...",
    // -1 when it fits whole.
    qsizetype elisionPoint(QByteArrayView text, double width) const;

    QByteArray toPdf() const;
    // Raises veltra::Error naming the file when it cannot be written.
    void save(const QString& path) const;
    // The same document with the given pages in place of its own, each read by read(i) as it is
    // written (sizes[i] bytes): a document of a hundred thousand pages never whole in memory.
    void saveStreamed(const QString& path, const QList<qint64>& sizes,
                      const std::function<QByteArray(int)>& read, bool deflated) const;

  private:
    QByteArray& page();
    void elideScratch(double width);
    QList<QByteArray> pieces() const;
    // The document's pieces in file order to sink: its own texts (page -1), and where page i's
    // content goes, its index (with no bytes).
    void emitPieces(int pageCount, const std::function<qint64(int)>& sizeOf,
                    const std::function<void(const QByteArray&, int)>& sink) const;

    // Each page is its content stream, kept uncompressed (a statement's page is a few kilobytes);
    // the current font applies to the runs drawn after it, on any page.
    QSizeF size_;
    QString title_, creator_;
    QList<QByteArray> pages_;
    QList<bool> deflated_;   // per page: its stream is deflated
    QByteArray scratch_;     // the WinAnsi text of the run being drawn
    double lineWidth_ = -1;  // the page's current line width; -1 until set on it
    StandardFont font_ = StandardFont::Helvetica;
    double fontSize_ = 10;
    double gray_ = 0;
};

}  // namespace veltra::report
