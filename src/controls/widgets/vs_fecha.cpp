#include "controls/widgets/vs_fecha.h"

#include "controls/widgets/control_icons.h"
#include "controls/widgets/veltra_date.h"

#include <QMouseEvent>

namespace veltra::controls {

TVsFecha::TVsFecha(QWidget* AOwner) : QToolButton(AOwner) {
    setAutoRaise(true);
    setFixedSize(28, 28);
    setIcon(controlIcon(QStringLiteral("fecha")));
    setIconSize(QSize(20, 20));
    setToolTip(QStringLiteral("Fecha"));
    connect(this, &QToolButton::clicked, this, [this] { Click(); });
}

void TVsFecha::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && OnMouseDown) OnMouseDown();
    QToolButton::mousePressEvent(e);
}

void TVsFecha::Click() {
    choose([this](const QString& start) {
        // owned by the button's window, freed when the choice ends (also on an exception)
        std::unique_ptr<TVeltraDate> dlg(new TVeltraDate(window()));
        VeltraDate = dlg.get();
        QString s = start;
        try {
            dlg->GetDate(s);
        } catch (...) {
            VeltraDate = nullptr;
            throw;
        }
        VeltraDate = nullptr;
        return s;
    });
    if (OnClick) OnClick();
}

}  // namespace veltra::controls
