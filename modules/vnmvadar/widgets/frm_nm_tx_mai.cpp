/*
 * Lays out the mail text dialog and turns a press of "Aceptar" into the texts that the caller
 * reads once exec() returns. The press passes the subject and the message lines to NmTxMai under
 * the process form's error wrapper; when the check passes, the result goes into textos_ and the
 * dialog closes as accepted. Closing it any other way leaves textos_ without the typed texts, so
 * the getters are worth reading after QDialog::Accepted.
 */
#include "modules/vnmvadar/widgets/frm_nm_tx_mai.h"

#include "forms/widgets/frm_forma_procesos.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

namespace veltra::forms {

TFrmNmTxMai::TFrmNmTxMai(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmNmTxMai"));
    setWindowTitle(QStringLiteral("Nuevo Mensaje"));
    auto* grid = new QGridLayout(this);
    auto* lblAsunto = new QLabel(QStringLiteral("Asunto"), this);
    EdtAsunto = new QLineEdit(this);
    EdtAsunto->setObjectName(QStringLiteral("EdtAsunto"));
    lblAsunto->setBuddy(EdtAsunto);
    auto* lblMensaje = new QLabel(QStringLiteral("Mensaje"), this);
    MmoMensaje = new QPlainTextEdit(this);
    MmoMensaje->setObjectName(QStringLiteral("MmoMensaje"));
    MmoMensaje->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the memo instead of typing a tab character, so the keyboard can reach "Aceptar".
    MmoMensaje->setTabChangesFocus(true);
    lblMensaje->setBuddy(MmoMensaje);
    BtnAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    BtnAceptar->setObjectName(QStringLiteral("BtnAceptar"));
    BtnAceptar->setDefault(true);
    BtnAceptar->setMinimumSize(90, 28);
    grid->addWidget(lblAsunto, 0, 0);
    grid->addWidget(EdtAsunto, 0, 1);
    grid->addWidget(lblMensaje, 1, 0, Qt::AlignTop);
    grid->addWidget(MmoMensaje, 1, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(BtnAceptar);
    grid->addLayout(row, 2, 0, 1, 2);
    setTabOrder(EdtAsunto, MmoMensaje);
    setTabOrder(MmoMensaje, BtnAceptar);
    connect(BtnAceptar, &QPushButton::clicked, this, [this] { BtnAceptarClick(); });
    // The size is fixed before centring because rect() must already be the final one: on a
    // 1920x1080 area at the origin, (959,539) minus (229,149) puts the corner at (730,390).
    setFixedSize(460, 300);
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TFrmNmTxMai::BtnAceptarClick() {
    // An empty memo still gives a list of one empty line, since splitting an empty text yields one
    // empty part.
    const bool ok = TFrmFormaProcesos::ejecutar([this] {
        textos_ =
            NmTxMai::BtnAceptarClick(EdtAsunto->text(), MmoMensaje->toPlainText().split(QLatin1Char('\n')));
    });
    // A refused subject keeps the dialog open with what was typed.
    if (!ok) {
        EdtAsunto->setFocus();
        return;
    }
    accept();
}

}  // namespace veltra::forms
