/*
 * Paints each glyph with QPainter on a transparent pixmap and returns it by value; nothing is
 * cached, so each call draws again. The icons share one helper that prepares the canvas and runs a
 * drawing lambda in fixed coordinates, while the mark is laid out from the size it is given.
 */
#include "forms/widgets/form_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace veltra::forms {

namespace {

constexpr int kLado = 28;  // glyphs are drawn on a 28 x 28 grid

// The painter is ended before the icon is made, so that it has let go of the pixmap when this is
// handed over. The icon holds that single 28-pixel image.
template <class Draw>
QIcon icono(Draw&& draw) {
    QPixmap pm(kLado, kLado);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    return QIcon(pm);
}

}  // namespace

QPixmap FormIcons::veltra(const QSize& size) {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of one pixel keeps the smoothed edge inside the pixmap: 120 x 48 gives a rectangle
    // of 118 x 46.
    const QRectF r(1, 1, size.width() - 2, size.height() - 2);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(0x1f, 0x5f, 0xa8));
    g.setColorAt(1, QColor(0x0d, 0x3b, 0x73));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, 6, 6);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    // The text follows the height alone: 48 gives 24-pixel letters, 32 gives 16.
    f.setPixelSize(int(size.height() * 0.5));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, QStringLiteral("VeltrA"));
    return pm;
}

QIcon FormIcons::fecha() {
    return icono([](QPainter& p) {
        p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 6, 20, 18));
        p.fillRect(QRectF(4, 6, 20, 5), QColor(0xc0, 0x39, 0x2b));
        p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1));
        // y takes 14 and 18, x takes 7, 11, 15 and 19: two rows of four dots.
        for (int y = 14; y <= 21; y += 4)
            for (int x = 7; x <= 21; x += 4) p.drawPoint(QPointF(x, y));
    });
}

QIcon FormIcons::qbe() {
    return icono([](QPainter& p) {
        QPainterPath funnel;
        funnel.moveTo(4, 5);
        funnel.lineTo(24, 5);
        funnel.lineTo(16, 15);
        funnel.lineTo(16, 23);
        funnel.lineTo(12, 25);
        funnel.lineTo(12, 15);
        funnel.closeSubpath();
        p.setPen(QPen(QColor(0x1f, 0x5f, 0xa8), 1.5));
        p.setBrush(QColor(0x9c, 0xc3, 0xe6));
        p.drawPath(funnel);
    });
}

QIcon FormIcons::vpfield() {
    return icono([](QPainter& p) {
        p.setPen(QPen(QColor(0x33, 0x33, 0x33), 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(5, 5, 12, 12));
        // The handle starts at the ring's lower right edge: the circle has its centre at (11, 11)
        // and a radius of 6, which puts that edge near (15.2, 15.2).
        p.drawLine(QPointF(15, 15), QPointF(23, 23));
    });
}

QIcon FormIcons::notas() {
    return icono([](QPainter& p) {
        p.setPen(QPen(QColor(0x8a, 0x6d, 0x00), 1.5));
        p.setBrush(QColor(0xff, 0xe0, 0x66));
        p.drawRect(QRectF(5, 4, 18, 20));
        // y takes 10, 14 and 18, giving three lines.
        for (int y = 10; y <= 20; y += 4) p.drawLine(QPointF(8, y), QPointF(20, y));
    });
}

QIcon FormIcons::aceptar() {
    return icono([](QPainter& p) {
        p.setPen(QPen(QColor(0x1e, 0x8e, 0x3e), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(6, 15), QPointF(12, 21), QPointF(22, 7)}));
    });
}

QIcon FormIcons::errores() {
    return icono([](QPainter& p) {
        QPainterPath tri;
        tri.moveTo(14, 4);
        tri.lineTo(25, 24);
        tri.lineTo(3, 24);
        tri.closeSubpath();
        p.setPen(QPen(QColor(0xb0, 0x60, 0x00), 1.5));
        p.setBrush(QColor(0xff, 0xc1, 0x07));
        p.drawPath(tri);
        // The round cap matters for the point below the stroke too: it turns it into a round dot.
        p.setPen(QPen(Qt::black, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14, 11), QPointF(14, 17));
        p.drawPoint(QPointF(14, 21));
    });
}

QIcon FormIcons::ayuda() {
    return icono([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1f, 0x5f, 0xa8));
        p.drawEllipse(QRectF(4, 4, 20, 20));
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setBold(true);
        f.setPixelSize(15);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(4, 4, 20, 20), Qt::AlignCenter, QStringLiteral("?"));
    });
}

}  // namespace veltra::forms
