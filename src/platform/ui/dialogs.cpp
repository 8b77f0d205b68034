#include "platform/ui/dialogs.h"

#include "platform/ui/terminal_dialogs.h"

namespace veltra::ui {

TModalResult modalResultOf(TMsgDlgBtn button) {
    switch (button) {
        case mbYes:
            return mrYes;
        case mbNo:
            return mrNo;
        case mbOK:
            return mrOk;
        case mbCancel:
            return mrCancel;
        case mbAbort:
            return mrAbort;
        case mbRetry:
            return mrRetry;
        case mbIgnore:
            return mrIgnore;
        case mbAll:
            return mrAll;
        case mbNoToAll:
            return mrNoToAll;
        case mbYesToAll:
            return mrYesToAll;
        case mbHelp:
            return mrHelp;
        case mbClose:
            return mrClose;
    }
    return mrNone;
}

TMsgDlgBtn defaultButton(TMsgDlgButtons buttons) {
    for (TMsgDlgBtn b : {mbOK, mbYes, mbRetry})
        if (buttons.testFlag(b)) return b;
    for (TMsgDlgBtn b : kAllButtons)
        if (buttons.testFlag(b)) return b;
    return mbOK;  // a message box without buttons still gets one to close it
}

QString buttonCaption(TMsgDlgBtn button) {
    switch (button) {
        case mbYes:
            return QStringLiteral("Sí");
        case mbNo:
            return QStringLiteral("No");
        case mbOK:
            return QStringLiteral("Aceptar");
        case mbCancel:
            return QStringLiteral("Cancelar");
        case mbAbort:
            return QStringLiteral("Abortar");
        case mbRetry:
            return QStringLiteral("Reintentar");
        case mbIgnore:
            return QStringLiteral("Ignorar");
        case mbAll:
            return QStringLiteral("Todos");
        case mbNoToAll:
            return QStringLiteral("No a todos");
        case mbYesToAll:
            return QStringLiteral("Sí a todos");
        case mbHelp:
            return QStringLiteral("Ayuda");
        case mbClose:
            return QStringLiteral("Cerrar");
    }
    return QString();
}

QString typeCaption(TMsgDlgType type) {
    switch (type) {
        case mtWarning:
            return QStringLiteral("Advertencia");
        case mtError:
            return QStringLiteral("Error");
        case mtInformation:
            return QStringLiteral("Información");
        case mtConfirmation:
            return QStringLiteral("Confirmación");
        case mtCustom:
            break;
    }
    return QString();
}

Dialogs::TextTranslator Dialogs::setSystemTextTranslator(TextTranslator translator) {
    std::swap(translator_, translator);
    return translator;
}

QString Dialogs::InputBox(const QString& caption, const QString& prompt, const QString& defaultValue) {
    QString value = defaultValue;
    return InputQuery(caption, prompt, value) ? value : defaultValue;
}

namespace {
Dialogs*& installed() {
    static Dialogs* d = nullptr;
    return d;
}
}  // namespace

Dialogs& dialogs() {
    if (Dialogs* d = installed()) return *d;
    static TerminalDialogs fallback(false);
    return fallback;
}

Dialogs* setDialogs(Dialogs* d) {
    Dialogs* previous = installed();
    installed() = d;
    return previous;
}

}  // namespace veltra::ui
