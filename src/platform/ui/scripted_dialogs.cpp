#include "platform/ui/scripted_dialogs.h"

#include "platform/error.h"
#include "platform/ui/application.h"

namespace veltra::ui {

ScriptedDialogs& ScriptedDialogs::answer(TModalResult result) {
    answers_.push_back({Answer::Result, result, {}});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::answerText(const QString& text) {
    answers_.push_back({Answer::Text, mrOk, text});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::answerPath(const QString& path) {
    answers_.push_back({Answer::Path, mrOk, path});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::answerCancel() {
    answers_.push_back({Answer::Cancel, mrCancel, {}});
    return *this;
}

QStringList ScriptedDialogs::messages() const {
    QStringList out;
    for (const Request& r : requests_)
        if (r.kind == Kind::Message || r.kind == Kind::ShowMessage) out << r.text;
    return out;
}

void ScriptedDialogs::clear() {
    answers_.clear();
    requests_.clear();
}

TModalResult ScriptedDialogs::message(Request r) {
    const TMsgDlgButtons shown = r.buttons ? r.buttons : TMsgDlgButtons(defaultButton(r.buttons));
    for (TMsgDlgBtn b : kAllButtons)
        if (shown.testFlag(b)) r.buttonCaptions << systemText(buttonCaption(b));
    if (onAsked_) onAsked_(r);
    TModalResult result = modalResultOf(defaultButton(r.buttons));
    if (!answers_.empty()) {
        if (answers_.front().what != Answer::Result)
            throw Error(QStringLiteral("Respuesta de prueba inesperada para el mensaje: ") + r.text);
        result = answers_.front().result;
        answers_.pop_front();
    }
    r.result = result;
    requests_.push_back(std::move(r));
    return result;
}

TModalResult ScriptedDialogs::MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons) {
    return message({Kind::Message, systemText(typeCaption(type)), msg, type, buttons, {}, {}, mrNone, {}});
}

TModalResult ScriptedDialogs::MessageBox(const QString& text, const QString& caption, TMsgDlgType type,
                                         TMsgDlgButtons buttons) {
    return message({Kind::Message,
                    caption.isEmpty() ? systemText(typeCaption(type)) : caption,
                    text,
                    type,
                    buttons,
                    {},
                    {},
                    mrNone,
                    {}});
}

void ScriptedDialogs::ShowMessage(const QString& msg) {
    // a plain message needs no answer and consumes none
    requests_.push_back({Kind::ShowMessage, application().Title(), msg, mtCustom, mbOK, {}, {}, mrOk, {}});
}

bool ScriptedDialogs::textAnswer(Request r, bool path, QString& value) {
    bool accepted = false;
    if (!answers_.empty()) {
        const Answer& a = answers_.front();
        const bool fits =
            a.what == Answer::Cancel || (path ? a.what == Answer::Path : a.what == Answer::Text);
        if (!fits) throw Error(QStringLiteral("Respuesta de prueba inesperada para: ") + r.caption);
        if (a.what != Answer::Cancel) {
            value = a.text;
            accepted = true;
        }
        answers_.pop_front();
    }
    r.result = accepted ? mrOk : mrCancel;
    requests_.push_back(std::move(r));
    return accepted;
}

bool ScriptedDialogs::InputQuery(const QString& caption, const QString& prompt, QString& value) {
    return textAnswer({Kind::Input, caption, prompt, mtCustom, {}, {}, {}, mrNone, {}}, false, value);
}

bool ScriptedDialogs::SelectDirectory(const QString& caption, const QString& root, QString& directory) {
    return textAnswer({Kind::SelectDirectory,
                       caption,
                       directory.isEmpty() ? root : directory,
                       mtCustom,
                       {},
                       {},
                       {},
                       mrNone,
                       {}},
                      true, directory);
}

bool ScriptedDialogs::OpenFile(const FileDialogOptions& o, QString& fileName) {
    return textAnswer({Kind::OpenFile, o.title, o.fileName, mtCustom, {}, o.filter, o.defaultExt, mrNone, {}},
                      true, fileName);
}

bool ScriptedDialogs::SaveFile(const FileDialogOptions& o, QString& fileName) {
    return textAnswer({Kind::SaveFile, o.title, o.fileName, mtCustom, {}, o.filter, o.defaultExt, mrNone, {}},
                      true, fileName);
}

}  // namespace veltra::ui
