#include "platform/report/cairo_pdf.h"

#include "platform/error.h"
#include "platform/sys.h"

#include <cairo-pdf.h>
#include <cairo.h>

namespace veltra::report {

namespace {

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data), qsizetype(length));
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

CairoPdf::CairoPdf(QSizeF pageSize) : size_(pageSize) {
    surface_ = cairo_pdf_surface_create_for_stream(appendBytes, &bytes_, size_.width(), size_.height());
    cr_ = cairo_create(surface_);
    setFont(StandardFont::Helvetica, 10);
    setGray(0);
}

CairoPdf::~CairoPdf() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

CairoPdf& CairoPdf::setTitle(const QString& title) {
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, title.toUtf8().constData());
    return *this;
}

CairoPdf& CairoPdf::setCreator(const QString& creator) {
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, creator.toUtf8().constData());
    return *this;
}

void CairoPdf::ensurePage() {
    if (pages_ == 0) pages_ = 1;
}

CairoPdf& CairoPdf::newPage() {
    if (pages_ > 0) cairo_show_page(cr_);
    ++pages_;
    return *this;
}

CairoPdf& CairoPdf::setFont(StandardFont font, double size) {
    cairo_select_font_face(
        cr_, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
        font == StandardFont::HelveticaBold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    // DejaVu Sans runs wider than Helvetica: a slightly smaller size keeps the same layout
    cairo_set_font_size(cr_, size * 0.92);
    return *this;
}

CairoPdf& CairoPdf::setGray(double level) {
    cairo_set_source_rgb(cr_, level, level, level);
    return *this;
}

double CairoPdf::textWidth(const QString& text) const {
    cairo_text_extents_t e;
    cairo_text_extents(cr_, text.toUtf8().constData(), &e);
    return e.x_advance;
}

QString CairoPdf::elided(const QString& text, double width) const {
    if (textWidth(text) <= width) return text;
    const QString dots = QStringLiteral("...");
    QString t = text;
    while (!t.isEmpty() && textWidth(t + dots) > width) t.chop(1);
    return t + dots;
}

CairoPdf& CairoPdf::drawText(double x, double baseline, const QString& text, Align align) {
    ensurePage();
    const QByteArray utf8 = text.toUtf8();
    double left = x;
    if (align != Align::Left) {
        cairo_text_extents_t e;
        cairo_text_extents(cr_, utf8.constData(), &e);
        left -= align == Align::Center ? e.x_advance / 2 : e.x_advance;
    }
    cairo_move_to(cr_, left, baseline);
    cairo_show_text(cr_, utf8.constData());
    return *this;
}

CairoPdf& CairoPdf::drawWinAnsi(double x, double baseline, QByteArrayView text, Align align) {
    return drawText(x, baseline, fromWinAnsi(text), align);
}

CairoPdf& CairoPdf::drawElided(double x, double baseline, const QString& text, double width, Align align) {
    return drawText(x, baseline, elided(text, width), align);
}

CairoPdf& CairoPdf::drawElidedWinAnsi(double x, double baseline, QByteArrayView text, double width,
                                      Align align) {
    return drawElided(x, baseline, fromWinAnsi(text), width, align);
}

CairoPdf& CairoPdf::drawLine(double x1, double y1, double x2, double y2, double width) {
    ensurePage();
    cairo_set_line_width(cr_, width);
    cairo_move_to(cr_, x1, y1);
    cairo_line_to(cr_, x2, y2);
    cairo_stroke(cr_);
    return *this;
}

CairoPdf& CairoPdf::fillRect(const QRectF& r) {
    ensurePage();
    cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height());
    cairo_fill(cr_);
    return *this;
}

CairoPdf& CairoPdf::strokeRect(const QRectF& r, double width) {
    ensurePage();
    cairo_set_line_width(cr_, width);
    cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height());
    cairo_stroke(cr_);
    return *this;
}

QByteArray CairoPdf::toPdf() {
    if (!finished_) {
        ensurePage();
        cairo_surface_finish(surface_);
        finished_ = true;
    }
    return bytes_;
}

void CairoPdf::save(const QString& path) {
    const QByteArray pdf = toPdf();
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS || !sys::writeFileReplacing(path, pdf))
        throw Error(QStringLiteral("No se pudo escribir el archivo \"%1\"").arg(path));
}

}  // namespace veltra::report
