// Dialogs on a terminal, for the command line and for programs without a screen: messages are
// written as "<caption>: <text>" lines, questions list their buttons and read the answer from a
// line of input (the button's number or the start of its caption; an empty line takes the
// default button). When not interactive, or when the input ends, every question takes its
// default answer: the default button, the proposed text, a cancelled picker.
// Threading: main thread only, as every Dialogs.
#pragma once

#include "platform/ui/dialogs.h"

#include <QTextStream>
#include <memory>

class QIODevice;

namespace veltra::ui {

class TerminalDialogs : public Dialogs {
  public:
    // Over the process's standard input and error output.
    explicit TerminalDialogs(bool interactive = true);
    // Over the given devices (not owned); in may be nullptr for a non-interactive terminal.
    TerminalDialogs(QIODevice* in, QIODevice* out);
    ~TerminalDialogs() override;

    TModalResult MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons) override;
    TModalResult MessageBox(const QString& text, const QString& caption, TMsgDlgType type,
                            TMsgDlgButtons buttons = mbOK) override;
    void ShowMessage(const QString& msg) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
    bool SelectDirectory(const QString& caption, const QString& root, QString& directory) override;
    bool OpenFile(const FileDialogOptions& options, QString& fileName) override;
    bool SaveFile(const FileDialogOptions& options, QString& fileName) override;

  private:
    bool readLine(QString& line);
    bool askPath(const QString& title, const QString& proposed, bool mustExist, bool folder,
                 const QString& defaultExt, QString& path);

    // in_ is empty for a non-interactive terminal; both streams wrap devices owned elsewhere.
    std::unique_ptr<QTextStream> in_;
    QTextStream out_;
};

}  // namespace veltra::ui
