// A PDF writer with the drawing calls of SimplePdf that draws any Unicode text: cairo's PDF
// surface with DejaVu Sans (regular and bold stand for Helvetica and Helvetica-Bold), embedded as
// a subset of the glyphs used. Slower than SimplePdf (about twice per page), so documents whose
// texts all fit WinAnsi go on being written with SimplePdf; this one takes the others, and
// charts. Positions are points from the page's top-left corner, text placed by its baseline.
// One object is used by one thread at a time; separate objects may be written in parallel.
#pragma once

#include "platform/report/simple_pdf.h"

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace veltra::report {

class CairoPdf {
  public:
    using Align = SimplePdf::Align;

    explicit CairoPdf(QSizeF pageSize = SimplePdf::kLetter);
    ~CairoPdf();
    CairoPdf(const CairoPdf&) = delete;
    CairoPdf& operator=(const CairoPdf&) = delete;

    CairoPdf& setTitle(const QString& title);
    CairoPdf& setCreator(const QString& creator);
    CairoPdf& newPage();  // drawing before the first call starts page 1
    CairoPdf& setFont(StandardFont font, double size);
    CairoPdf& setGray(double level);  // fill and stroke colour, 0 black .. 1 white
    CairoPdf& drawText(double x, double baseline, const QString& text, Align align = Align::Left);
    // WinAnsi bytes, as SimplePdf takes them for its fixed labels and figures.
    CairoPdf& drawWinAnsi(double x, double baseline, QByteArrayView text, Align align = Align::Left);
    CairoPdf& drawElided(double x, double baseline, const QString& text, double width,
                         Align align = Align::Left);
    CairoPdf& drawElidedWinAnsi(double x, double baseline, QByteArrayView text, double width,
                                Align align = Align::Left);
    CairoPdf& drawLine(double x1, double y1, double x2, double y2, double width = 0.5);
    CairoPdf& fillRect(const QRectF& rect);
    CairoPdf& strokeRect(const QRectF& rect, double width = 0.5);

    QSizeF pageSize() const { return size_; }
    int pageCount() const { return pages_; }
    double textWidth(const QString& text) const;  // in the current font, points
    QString elided(const QString& text, double width) const;

    // Ends the document; drawing after it is not possible.
    QByteArray toPdf();
    // Raises veltra::Error naming the file when it cannot be written.
    void save(const QString& path);

  private:
    void ensurePage();

    // cairo writes the document into bytes_ as it goes; finished_ once the surface is closed.
    QSizeF size_;
    QByteArray bytes_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    int pages_ = 0;
    bool finished_ = false;
};

}  // namespace veltra::report
