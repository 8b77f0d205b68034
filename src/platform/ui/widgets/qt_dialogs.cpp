/*
 * Translates the platform's dialog calls into Qt's modal dialogs and their outcomes back into
 * platform results. MessageDlg and ShowMessage end in MessageBox, which builds its buttons itself
 * and maps the clicked one back to its code. The input box and the pickers write to the caller's
 * string only when the user accepts, and return false otherwise. Every dialog finds its parent
 * through owner() and runs inside a ModalScope, which tells the application object when it begins
 * and ends.
 */
#include "platform/ui/widgets/qt_dialogs.h"

#include "platform/ui/application.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace veltra::ui {

namespace {

// A custom message has no icon, and so does a value outside the listed ones.
QMessageBox::Icon iconOf(TMsgDlgType type) {
    switch (type) {
        case mtWarning:
            return QMessageBox::Warning;
        case mtError:
            return QMessageBox::Critical;
        case mtInformation:
            return QMessageBox::Information;
        case mtConfirmation:
            return QMessageBox::Question;
        case mtCustom:
            break;
    }
    return QMessageBox::NoIcon;
}

// The role affects where the system places a button and not what it answers; MessageBox identifies
// buttons by pointer.
QMessageBox::ButtonRole roleOf(TMsgDlgBtn b) {
    switch (b) {
        case mbYes:
        case mbYesToAll:
            return QMessageBox::YesRole;
        case mbNo:
        case mbNoToAll:
            return QMessageBox::NoRole;
        case mbOK:
        case mbAll:
            return QMessageBox::AcceptRole;
        case mbCancel:
        case mbClose:
            return QMessageBox::RejectRole;
        case mbAbort:
            return QMessageBox::DestructiveRole;
        case mbHelp:
            return QMessageBox::HelpRole;
        case mbRetry:
        case mbIgnore:
            return QMessageBox::ActionRole;
    }
    return QMessageBox::ActionRole;
}

// Platform texts break lines with a lone carriage return.
QString forWidgets(QString text) {
    // Pairs are replaced before lone carriage returns, or "\r\n" would show as an empty extra
    // line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Ties the two notifications to a scope, so that the end is announced on every way out, early
// returns and exceptions included. Declare it before running the dialog.
class ModalScope {
  public:
    ModalScope() { application().notifyModalBegin(); }
    ~ModalScope() { application().notifyModalEnd(); }
};

// Appends the extension only to a name without a suffix: "notes" with "txt" gives "notes.txt",
// while "notes.v2" is kept. An empty name stays empty.
QString withDefaultExt(QString name, const QString& ext) {
    if (!name.isEmpty() && !ext.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += QLatin1Char('.') + ext;
    return name;
}

// Gives Qt one path for both settings: folder and name joined, or whichever of them is present.
QString startPath(const FileDialogOptions& o) {
    if (o.initialDir.isEmpty()) return o.fileName;
    return o.fileName.isEmpty() ? o.initialDir : QDir(o.initialDir).filePath(o.fileName);
}

}  // namespace

QtDialogs::QtDialogs(QWidget* parent) : parent_(parent) {}

QtDialogs& QtDialogs::setParent(QWidget* parent) {
    parent_ = parent;
    return *this;
}

QWidget* QtDialogs::owner() const {
    // The guarded pointer turns null once the window is destroyed, and dialogs then fall back to
    // the active window, which may itself be null.
    return parent_ ? parent_.data() : QApplication::activeWindow();
}

QString QtDialogs::qtFilter(const QString& platformFilter) {
    const QStringList parts = platformFilter.split(QLatin1Char('|'));
    QStringList out;
    // Takes the parts two by two: "Text|*.txt;*.log|All|*.*" gives "Text (*.txt *.log);;All
    // (*.*)". An unpaired last part, such as the empty one after a trailing bar, is skipped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString a = parts[i].trimmed(), b = parts[i + 1].trimmed();
        // pairs come as description|patterns, but some callers write them the other way round
        if (a.contains(QLatin1Char('*')) && !b.contains(QLatin1Char('*'))) std::swap(a, b);
        QString patterns = b;
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << a + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    // Text without a bar forms no pair and is handed to Qt as it stands.
    if (out.isEmpty() && !platformFilter.trimmed().isEmpty()) out << platformFilter.trimmed();
    return out.join(QStringLiteral(";;"));
}

TModalResult QtDialogs::MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons) {
    return MessageBox(msg, QString(), type, buttons);
}

TModalResult QtDialogs::MessageBox(const QString& text, const QString& caption, TMsgDlgType type,
                                   TMsgDlgButtons buttons) {
    QMessageBox box(iconOf(type), caption.isEmpty() ? typeCaption(type) : caption, forWidgets(text),
                    QMessageBox::NoButton, owner());
    QHash<QAbstractButton*, TMsgDlgBtn> byButton;
    const TMsgDlgBtn def = defaultButton(buttons);
    // An empty set is replaced by its default button, so that the loop has a button to add.
    if (!buttons) buttons = def;
    for (TMsgDlgBtn b : kAllButtons) {
        if (!buttons.testFlag(b)) continue;
        // The box owns the button; the map keeps the pointer only to recognise the click.
        QPushButton* pb = box.addButton(buttonCaption(b), roleOf(b));
        byButton.insert(pb, b);
        if (b == def) box.setDefaultButton(pb);
        // Makes the Escape key and closing the window count as pressing Cancel.
        if (b == mbCancel) box.setEscapeButton(pb);
    }
    ModalScope modal;
    box.exec();
    // With buttons added by hand the return value of exec() does not name a platform button, so
    // the clicked pointer is looked up instead.
    auto it = byButton.constFind(box.clickedButton());
    // closing the window answers as cancel does on the platform
    return it != byButton.cend() ? modalResultOf(*it) : mrCancel;
}

void QtDialogs::ShowMessage(const QString& msg) {
    MessageBox(msg, application().Title(), mtCustom, mbOK);
}

bool QtDialogs::InputQuery(const QString& caption, const QString& prompt, QString& value) {
    QInputDialog dlg(owner());
    dlg.setWindowTitle(caption);
    dlg.setLabelText(forWidgets(prompt));
    dlg.setTextValue(value);
    dlg.setOkButtonText(buttonCaption(mbOK));
    dlg.setCancelButtonText(buttonCaption(mbCancel));
    ModalScope modal;
    // Cancelling leaves value untouched. An accepted empty text does replace it.
    if (dlg.exec() != QDialog::Accepted) return false;
    value = dlg.textValue();
    return true;
}

bool QtDialogs::SelectDirectory(const QString& caption, const QString& root, QString& directory) {
    ModalScope modal;
    const QString chosen =
        QFileDialog::getExistingDirectory(owner(), caption, directory.isEmpty() ? root : directory);
    // Qt reports a cancelled picker as an empty string; the caller's directory is then kept.
    if (chosen.isEmpty()) return false;
    directory = chosen;
    return true;
}

bool QtDialogs::OpenFile(const FileDialogOptions& o, QString& fileName) {
    ModalScope modal;
    const QString chosen = QFileDialog::getOpenFileName(owner(), o.title, startPath(o), qtFilter(o.filter));
    if (chosen.isEmpty()) return false;
    fileName = chosen;
    return true;
}

bool QtDialogs::SaveFile(const FileDialogOptions& o, QString& fileName) {
    ModalScope modal;
    const QString chosen = QFileDialog::getSaveFileName(owner(), o.title, startPath(o), qtFilter(o.filter));
    if (chosen.isEmpty()) return false;
    // The name is completed after the picker closes, so the caller receives the extension even
    // when the user typed none.
    fileName = withDefaultExt(chosen, o.defaultExt);
    return true;
}

}  // namespace veltra::ui
