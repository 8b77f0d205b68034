// Dialogs for tests: every question is answered from a queue the test fills beforehand, and every
// dialog asked for is recorded (kind, caption, text, buttons) so that the test can check the
// exact messages. An unanswered message box takes its default button; an unanswered input or
// picker counts as cancelled. An answer of the wrong kind for the dialog raises veltra::Error,
// so a test that scripts the wrong sequence fails loudly.
// Threading: main thread only, as every Dialogs.
#pragma once

#include "platform/ui/dialogs.h"

#include <QList>
#include <QStringList>
#include <deque>
#include <functional>

namespace veltra::ui {

class ScriptedDialogs : public Dialogs {
  public:
    enum class Kind { Message, ShowMessage, Input, SelectDirectory, OpenFile, SaveFile };

    // One dialog as it was asked for.
    struct Request {
        Kind kind = Kind::Message;
        QString caption;  // message box caption or dialog title
        QString text;     // message, prompt, or the proposed folder or file
        TMsgDlgType type = mtCustom;
        TMsgDlgButtons buttons;
        QString filter;                // file pickers
        QString defaultExt;            // file pickers
        TModalResult result = mrNone;  // what the message box answered
        QStringList buttonCaptions;    // message boxes: the buttons' captions, in their order
    };

    // Queue answers, consumed in order.
    ScriptedDialogs& answer(TModalResult result);      // the next message box
    ScriptedDialogs& answerText(const QString& text);  // the next input box
    ScriptedDialogs& answerPath(const QString& path);  // the next folder or file picker
    ScriptedDialogs& answerCancel();                   // the next input box or picker
    int pendingAnswers() const { return int(answers_.size()); }

    // Called with each message box as it is asked, before it answers (a test takes its picture of
    // the window then).
    void setOnAsked(std::function<void(const Request&)> f) { onAsked_ = std::move(f); }

    const QList<Request>& requests() const { return requests_; }
    // The texts of every message box and message, in order.
    QStringList messages() const;
    void clear();

    TModalResult MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons) override;
    TModalResult MessageBox(const QString& text, const QString& caption, TMsgDlgType type,
                            TMsgDlgButtons buttons = mbOK) override;
    void ShowMessage(const QString& msg) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
    bool SelectDirectory(const QString& caption, const QString& root, QString& directory) override;
    bool OpenFile(const FileDialogOptions& options, QString& fileName) override;
    bool SaveFile(const FileDialogOptions& options, QString& fileName) override;

  private:
    struct Answer {
        enum { Result, Text, Path, Cancel } what;
        TModalResult result = mrNone;
        QString text;
    };
    TModalResult message(Request r);
    bool textAnswer(Request r, bool path, QString& value);

    // answers_ is consumed from the front; requests_ grows with every dialog.
    std::deque<Answer> answers_;
    QList<Request> requests_;
    std::function<void(const Request&)> onAsked_;
};

}  // namespace veltra::ui
