// The dialogs of a command-line run: the form's messages are written to the output as plain
// lines (line breaks for the form's carriage returns), the download question is answered Yes
// exactly when a local folder was given, and the folder picker answers that folder. While the
// session opens, messages are kept instead of written: a refusal then becomes the program's
// error. Every other question takes its default answer; nobody is asked.
// Main thread only, as every Dialogs.
#pragma once

#include "platform/ui/dialogs.h"

#include <QStringList>
#include <QTextStream>

namespace vnmvadar {

class ConsoleDialogs : public veltra::ui::Dialogs {
  public:
    // downloadFolder empty: the files stay on the server. Files of the same names already in it
    // are replaced only with overwrite; without it the download is refused.
    ConsoleDialogs(QTextStream& out, QString downloadFolder, bool overwrite = false);
    // Whether a download was refused for files already in the folder.
    bool refusedOverwrite() const { return refused_; }

    // While on, messages are kept (see kept()) rather than written.
    void setKeepMessages(bool on) { keep_ = on; }
    const QStringList& kept() const { return kept_; }

    veltra::ui::TModalResult MessageDlg(const QString& msg, veltra::ui::TMsgDlgType type,
                                        veltra::ui::TMsgDlgButtons buttons) override;
    veltra::ui::TModalResult MessageBox(const QString& text, const QString& caption,
                                        veltra::ui::TMsgDlgType type,
                                        veltra::ui::TMsgDlgButtons buttons = veltra::ui::mbOK) override;
    void ShowMessage(const QString& msg) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
    bool SelectDirectory(const QString& caption, const QString& root, QString& directory) override;
    bool OpenFile(const veltra::ui::FileDialogOptions& options, QString& fileName) override;
    bool SaveFile(const veltra::ui::FileDialogOptions& options, QString& fileName) override;

    // Terminal text: every CR LF or lone CR becomes a line feed.
    static QString terminalText(const QString& text);

  private:
    void write(const QString& text);

    QTextStream& out_;
    QString folder_;
    bool keep_ = false;
    bool overwrite_ = false, refused_ = false;
    QStringList kept_;
};

}  // namespace vnmvadar
