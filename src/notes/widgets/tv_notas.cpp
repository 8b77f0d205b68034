#include "notes/widgets/tv_notas.h"

#include "notes/widgets/notas_icons.h"
#include "platform/error.h"
#include "platform/ui/dialogs.h"

#include <QPainter>

namespace veltra::notes {

TVNotas::TVNotas(QWidget* parent, data::ClientDataSet* dataSet, const QString& forma, const QString& campo)
    : QToolButton(parent) {
    setObjectName(QStringLiteral("NotasVeltra"));
    setAutoRaise(true);
    setFixedSize(28, 28);
    setIconSize(QSize(24, 24));
    setToolTip(QStringLiteral("Notas Veltra"));
    setAccessibleName(QStringLiteral("Notas Veltra"));
    model_.OnPictureChanged = [this](const QString& r) { setIcon(notasIcon(r)); };
    model_.OnClick = [this] { emit notasClicked(); };
    setIcon(notasIcon(model_.Picture()));
    model_.setForma(forma).setCampo(campo);
    model_.SetDataset(dataSet);
    connect(this, &QToolButton::clicked, this, &TVNotas::clickNotas);
}

TVNotas& TVNotas::SetDataset(data::ClientDataSet* v) {
    model_.SetDataset(v);
    return *this;
}
TVNotas& TVNotas::SetServidor(rpc::DCOMConnection* v) {
    model_.SetServidor(v);
    return *this;
}
TVNotas& TVNotas::setTituloForma(const QString& v) {
    model_.setTituloForma(v);
    return *this;
}
TVNotas& TVNotas::setForma(const QString& v) {
    model_.setForma(v);
    return *this;
}
TVNotas& TVNotas::setCampo(const QString& v) {
    model_.setCampo(v);
    return *this;
}
TVNotas& TVNotas::setUsuario(const QString& v) {
    model_.setUsuario(v);
    return *this;
}

bool TVNotas::ExistenNotas() {
    const bool any = model_.ExistenNotas();
    model_.setPicture(any ? TVNotasModel::kConNotas : TVNotasModel::kSinNotas);
    return any;
}

void TVNotas::setPicture(const QString& resource) {
    model_.setPicture(resource);
}

void TVNotas::paintEvent(QPaintEvent* e) {
    QToolButton::paintEvent(e);
    if (!hasFocus()) return;
    QPainter p(this);
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.drawRect(rect().adjusted(1, 1, -1, -1));
}

void TVNotas::clickNotas() {
    try {
        model_.Click();
    } catch (const Error& e) {
        ui::dialogs().MessageDlg(e.message(), ui::mtError, ui::mbOK);
    }
}

}  // namespace veltra::notes
