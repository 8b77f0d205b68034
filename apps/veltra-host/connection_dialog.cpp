/*
 * Asks for the values of a session and keeps the accepted ones for the next time. Data makes a
 * round trip: remembered() reads the settings, setSession puts them into the fields, session()
 * reads the fields back cleaned, and accept() stores them through remember() before closing. An
 * incomplete session never reaches the settings, because accept() stops first and leaves the
 * dialog open.
 */
#include "connection_dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

namespace veltra_host {

namespace {

// Both remembered and remember open this group, so they must keep sharing the name and the keys
// inside it.
const QString kGroup = QStringLiteral("Conexion");

// The buddy makes the label's & letter move the focus to the field. Each letter is used once in
// the dialog, the two buttons included.
QLabel* labelFor(const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text);
    l->setBuddy(buddy);
    return l;
}

}  // namespace

ConnectionDialog::ConnectionDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Conexión con el servidor de aplicaciones"));
    server_ = new QLineEdit;
    server_->setPlaceholderText(QStringLiteral("servidor:puerto"));
    protocol_ = new QComboBox;
    protocol_->addItems({QStringLiteral("DCOM"), QStringLiteral("HTTP"), QStringLiteral("HTTPS")});
    alias_ = new QLineEdit;
    user_ = new QLineEdit;
    // The limit also cuts text set by code, so a longer user name from setSession is shortened to
    // 8 characters.
    user_->setMaxLength(8);
    password_ = new QLineEdit;
    password_->setEchoMode(QLineEdit::Password);
    company_ = new QSpinBox;
    // The range also clamps what setSession passes: a company of 0 becomes 1.
    company_->setRange(1, 32767);

    auto* form = new QFormLayout;
    form->addRow(labelFor(QStringLiteral("&Servidor:"), server_), server_);
    form->addRow(labelFor(QStringLiteral("&Protocolo:"), protocol_), protocol_);
    form->addRow(labelFor(QStringLiteral("&Alias:"), alias_), alias_);
    form->addRow(labelFor(QStringLiteral("&Usuario:"), user_), user_);
    form->addRow(labelFor(QStringLiteral("C&lave:"), password_), password_);
    form->addRow(labelFor(QStringLiteral("&Empresa:"), company_), company_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Conectar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Ca&ncelar"));
    // accept is virtual, so this connection reaches the override below and its check, although it
    // names QDialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The chain is set after the layout has placed the fields in this dialog, since Qt requires
    // both widgets of a pair to be in the same window.
    setTabOrder(server_, protocol_);
    setTabOrder(protocol_, alias_);
    setTabOrder(alias_, user_);
    setTabOrder(user_, password_);
    setTabOrder(password_, company_);
    setMinimumWidth(380);
    setSession(remembered());
}

void ConnectionDialog::setSession(const HostSession& s) {
    server_->setText(s.server);
    // findText compares case-sensitively, hence the upper case: "https" finds HTTPS. An unknown or
    // empty protocol gives -1 and falls back to the first entry, DCOM.
    const int p = protocol_->findText(s.protocol.toUpper());
    protocol_->setCurrentIndex(p < 0 ? 0 : p);
    alias_->setText(s.alias);
    user_->setText(s.user);
    password_->setText(s.password);
    company_->setValue(s.company);
    // The hyperlink has no field; it is kept aside so that session() returns it unchanged.
    hyperlink_ = s.hyperlink;
    // The first field still to fill takes the focus.
    QLineEdit* first = server_->text().isEmpty() ? server_ : user_->text().isEmpty() ? user_ : password_;
    first->setFocus();
}

HostSession ConnectionDialog::session() const {
    HostSession s;
    s.server = server_->text().trimmed();
    s.protocol = protocol_->currentText();
    s.alias = alias_->text().trimmed();
    s.user = user_->text().trimmed().toUpper();
    // Taken exactly as typed, since blanks may belong to a password; the other texts are trimmed.
    s.password = password_->text();
    s.company = company_->value();
    s.hyperlink = hyperlink_;
    return s;
}

void ConnectionDialog::accept() {
    const HostSession s = session();
    if (!s.complete()) {
        QMessageBox box(QMessageBox::Warning, windowTitle(),
                        QStringLiteral("Indique el servidor y el usuario."), QMessageBox::Ok, this);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("Aceptar"));
        box.exec();
        (s.server.isEmpty() ? server_ : user_)->setFocus();
        // Returning without calling QDialog::accept keeps the dialog open, with the focus on the
        // field to fill.
        return;
    }
    remember(s);
    QDialog::accept();
}

// Each stored value replaces the one in base and a missing key leaves it alone, so a first run
// returns base unchanged. The hyperlink, like the password, is not read here.
HostSession ConnectionDialog::remembered(HostSession base) {
    QSettings settings;
    settings.beginGroup(kGroup);
    base.server = settings.value(QStringLiteral("servidor"), base.server).toString();
    base.protocol = settings.value(QStringLiteral("protocolo"), base.protocol).toString();
    base.alias = settings.value(QStringLiteral("alias"), base.alias).toString();
    base.user = settings.value(QStringLiteral("usuario"), base.user).toString();
    base.company = settings.value(QStringLiteral("empresa"), base.company).toInt();
    return base;
}

void ConnectionDialog::remember(const HostSession& s) {
    QSettings settings;
    settings.beginGroup(kGroup);
    settings.setValue(QStringLiteral("servidor"), s.server);
    settings.setValue(QStringLiteral("protocolo"), s.protocol);
    settings.setValue(QStringLiteral("alias"), s.alias);
    settings.setValue(QStringLiteral("usuario"), s.user);
    settings.setValue(QStringLiteral("empresa"), s.company);
    // the password is never stored
    settings.remove(QStringLiteral("clave"));
}

}  // namespace veltra_host
