/*
 * Builds the about box once, in its constructor, from a struct of ready strings: the mark on the
 * left, label and value pairs on the right, one button below. Nothing is refreshed later, so the
 * caller fills the data before constructing it.
 */
#include "forms/widgets/dlg_acerca_de.h"

#include "forms/widgets/form_icons.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace veltra::forms {

DlgAcercaDe::DlgAcercaDe(const DatosAcercaDe& d, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DlgAcercaDe"));
    setWindowTitle(QStringLiteral("Acerca de VeltrA"));
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* logo = new QLabel(this);
    logo->setPixmap(FormIcons::veltra(QSize(120, 48)));
    top->addWidget(logo, 0, Qt::AlignTop);
    auto* form = new QFormLayout;
    // The object name goes on the value label, so a lookup by name finds the value and not its
    // caption. An empty value shows as a dash.
    auto add = [&](const QString& label, const QString& value, const char* name) {
        auto* v = new QLabel(value.isEmpty() ? QStringLiteral("—") : value, this);
        v->setObjectName(QLatin1String(name));
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(label, v);
    };
    add(QStringLiteral("Aplicación:"), d.aplicacion, "LblAplicacion");
    add(QStringLiteral("Programa:"), d.programa, "LblPrograma");
    add(QStringLiteral("Versión del servidor:"), d.versionServidor, "LblVersionServidor");
    add(QStringLiteral("Fecha del servidor:"), d.fechaServidor, "LblFechaServidor");
    add(QStringLiteral("Versión del cliente:"), d.versionCliente, "LblVersionCliente");
    add(QStringLiteral("Fecha del cliente:"), d.fechaCliente, "LblFechaCliente");
    top->addLayout(form, 1);
    root->addLayout(top);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Aceptar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    root->addWidget(buttons);
    // Done last, since sizeHint() depends on the texts added above. The width is at least 420; the
    // 0 leaves the height to the layout.
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));
}

}  // namespace veltra::forms
