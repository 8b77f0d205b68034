#include "controls/widgets/veltra_date.h"

#include "controls/vs_fecha_model.h"

#include <QCalendarWidget>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegion>
#include <QTextCharFormat>
#include <QToolButton>

namespace veltra::controls {

TVeltraDate* VeltraDate = nullptr;
QString FechaStr;

namespace {
const QColor kTitle(47, 124, 187);
}

void SetVclStylesColorsCalendar(QCalendarWidget* calendar) {
    QPalette pal = calendar->palette();
    pal.setColor(QPalette::Window, calendar->palette().color(QPalette::Window));
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::AlternateBase, Qt::white);
    pal.setColor(QPalette::Text, calendar->palette().color(QPalette::WindowText));
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(0xC0, 0xC0, 0xC0));
    pal.setColor(QPalette::Highlight, kTitle);
    pal.setColor(QPalette::HighlightedText, Qt::white);
    calendar->setPalette(pal);
    QFont f = calendar->font();
    f.setBold(true);
    calendar->setFont(f);
    if (QWidget* bar = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
        QPalette bp = bar->palette();
        bp.setColor(QPalette::Window, kTitle);
        bp.setColor(QPalette::Button, kTitle);
        bp.setColor(QPalette::ButtonText, Qt::white);
        bp.setColor(QPalette::WindowText, Qt::white);
        bar->setAutoFillBackground(true);
        bar->setPalette(bp);
        for (QToolButton* b : bar->findChildren<QToolButton*>()) b->setPalette(bp);
    }
    QTextCharFormat header;
    header.setForeground(kTitle);
    header.setFontWeight(QFont::Bold);
    calendar->setHeaderTextFormat(header);
    QTextCharFormat weekend;
    weekend.setForeground(QColor(0xB0, 0x30, 0x30));
    calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
}

TVeltraDate::TVeltraDate(QWidget* AOwner) : QDialog(AOwner, Qt::Dialog | Qt::FramelessWindowHint) {
    setWindowTitle(QStringLiteral("Veltra Calendario"));
    setFixedSize(220, 228);
    setModal(true);

    BtnCerrar = new QPushButton(QStringLiteral("X"), this);
    BtnCerrar->setGeometry(width() - 17 - 6, 4, 17, 17);
    BtnCerrar->setFlat(true);
    BtnCerrar->setAutoDefault(false);
    BtnCerrar->setFocusPolicy(Qt::NoFocus);
    BtnCerrar->setStyleSheet(
        QStringLiteral("QPushButton{color:white;font-weight:bold;border:none;}"
                       "QPushButton:hover{background:#c9302c;border-radius:3px;}"));
    connect(BtnCerrar, &QPushButton::clicked, this, &QDialog::reject);

    MnthClndrVeltra = new QCalendarWidget(this);
    MnthClndrVeltra->setObjectName(QStringLiteral("MnthClndrVeltra"));
    MnthClndrVeltra->setGeometry(8, 26, 204, 158);
    MnthClndrVeltra->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    MnthClndrVeltra->setGridVisible(false);
    MnthClndrVeltra->setLocale(QLocale(QLocale::Spanish, QLocale::Colombia));
    MnthClndrVeltra->setFirstDayOfWeek(Qt::Monday);
    MnthClndrVeltra->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    SetVclStylesColorsCalendar(MnthClndrVeltra);
    connect(MnthClndrVeltra, &QCalendarWidget::activated, this, &QDialog::accept);

    BtnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    BtnAceptar->setGeometry((width() - 90) / 2, 192, 90, 26);
    BtnAceptar->setDefault(true);
    connect(BtnAceptar, &QPushButton::clicked, this, &QDialog::accept);

    setTabOrder(MnthClndrVeltra, BtnAceptar);
    roundCorners(width() / 10, height() / 10);
}

void TVeltraDate::roundCorners(int w, int h) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), w / 2.0, h / 2.0);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void TVeltraDate::showEvent(QShowEvent* e) {
    roundCorners(17, 17);
    MnthClndrVeltra->setSelectedDate(VsFechaModel::calendarDate(FechaStr));
    MnthClndrVeltra->setFocus();
    QDialog::showEvent(e);
}

void TVeltraDate::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0.0, kTitle.darker(115));
    g.setColorAt(0.12, kTitle);
    g.setColorAt(0.13, QColor(0xEE, 0xF3, 0xF8));
    g.setColorAt(1.0, QColor(0xD5, 0xE2, 0xEE));
    p.fillRect(rect(), g);
    p.setPen(Qt::white);
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(10, 4, width() - 40, 18), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Veltra"));
    p.setPen(QPen(kTitle.darker(140), 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8.5, 8.5);
}

bool TVeltraDate::GetDate(QString& S) {
    FechaStr = S;
    const bool ok = exec() == QDialog::Accepted;
    S = ok ? GetDateVeltra() : kFechaUnknown;
    return ok;
}

QString TVeltraDate::GetDateVeltra() const {
    return VsFechaModel::dateText(MnthClndrVeltra->selectedDate());
}

}  // namespace veltra::controls
