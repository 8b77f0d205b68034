#include "vnmvadar/console_dialogs.h"

#include "forms/form_language.h"
#include "modules/vnmvadar/nm_vadar.h"

namespace vnmvadar {

using namespace veltra::ui;

ConsoleDialogs::ConsoleDialogs(QTextStream& out, QString downloadFolder, bool overwrite)
    : out_(out), folder_(std::move(downloadFolder)), overwrite_(overwrite) {}

QString ConsoleDialogs::terminalText(const QString& text) {
    QString t = text;
    return t.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

void ConsoleDialogs::write(const QString& text) {
    if (keep_) {
        kept_ << text;
        return;
    }
    out_ << terminalText(text) << "\n";
    out_.flush();
}

TModalResult ConsoleDialogs::MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons) {
    return MessageBox(msg, QString(), type, buttons);
}

TModalResult ConsoleDialogs::MessageBox(const QString& text, const QString&, TMsgDlgType type,
                                        TMsgDlgButtons buttons) {
    // Files of the same names in the folder: replaced only when asked for on the command line.
    const QString reemplazar = veltra::forms::textos::kReemplazarArchivos.section(QLatin1Char('\r'), 1);
    if (type == mtConfirmation &&
        (text.endsWith(reemplazar) || text.endsWith(veltra::forms::TraducirMensaje(reemplazar)))) {
        if (overwrite_) return mrYes;
        refused_ = true;
        write(QStringLiteral(
                  "La carpeta %1 ya tiene archivos con los mismos nombres que los del proceso: no se "
                  "reemplazan sin --overwrite; los archivos quedan en el servidor")
                  .arg(folder_));
        return mrNo;
    }
    // The one other question of a run: whether to bring the server's files down.
    if (type == mtConfirmation && buttons.testFlag(mbYes) && buttons.testFlag(mbNo))
        return folder_.isEmpty() ? mrNo : mrYes;
    write(text);
    return modalResultOf(defaultButton(buttons));
}

void ConsoleDialogs::ShowMessage(const QString& msg) {
    write(msg);
}

bool ConsoleDialogs::InputQuery(const QString&, const QString&, QString&) {
    return false;
}

bool ConsoleDialogs::SelectDirectory(const QString&, const QString&, QString& directory) {
    if (folder_.isEmpty()) return false;
    directory = folder_;
    return true;
}

bool ConsoleDialogs::OpenFile(const FileDialogOptions&, QString&) {
    return false;
}

bool ConsoleDialogs::SaveFile(const FileDialogOptions&, QString&) {
    return false;
}

}  // namespace vnmvadar
