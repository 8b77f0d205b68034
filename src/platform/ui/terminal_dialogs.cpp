#include "platform/ui/terminal_dialogs.h"

#include "platform/ui/application.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <cstdio>

namespace veltra::ui {

namespace {

// Message texts break lines with a lone carriage return; a terminal wants line feeds.
QString forTerminal(QString text) {
    // The pair goes first: replacing lone carriage returns before it would turn each "\r\n" into
    // two line feeds.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Lower case without accents, so that "si" picks "Sí".
QString folded(const QString& text) {
    QString out;
    // Decomposition splits "í" into "i" and a combining accent; dropping the accent leaves a plain
    // letter to compare.
    for (QChar c : text.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing) out += c.toLower();
    return out.trimmed();
}

}  // namespace

// Prompts go to standard error, so they do not mix with what the process writes to standard
// output.
TerminalDialogs::TerminalDialogs(bool interactive) : out_(stderr, QIODevice::WriteOnly) {
    if (interactive) in_ = std::make_unique<QTextStream>(stdin, QIODevice::ReadOnly);
}

TerminalDialogs::TerminalDialogs(QIODevice* in, QIODevice* out) : out_(out) {
    if (in) in_ = std::make_unique<QTextStream>(in);
}

TerminalDialogs::~TerminalDialogs() = default;

bool TerminalDialogs::readLine(QString& line) {
    // The stream buffers its output, so the prompt must be flushed here or the user would be asked
    // to answer something not yet visible.
    out_.flush();
    if (!in_ || in_->atEnd()) return false;
    line = in_->readLine();
    return !line.isNull();
}

TModalResult TerminalDialogs::MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons) {
    return MessageBox(msg, QString(), type, buttons);
}

TModalResult TerminalDialogs::MessageBox(const QString& text, const QString& caption, TMsgDlgType type,
                                         TMsgDlgButtons buttons) {
    const QString title = caption.isEmpty() ? systemText(typeCaption(type)) : caption;
    out_ << (title.isEmpty() ? QString() : title + QStringLiteral(": ")) << forTerminal(text) << '\n';
    QList<TMsgDlgBtn> offered;
    for (TMsgDlgBtn b : kAllButtons)
        if (buttons.testFlag(b)) offered << b;
    const TMsgDlgBtn fallback = defaultButton(buttons);
    if (offered.size() <= 1) {
        out_.flush();
        return modalResultOf(fallback);
    }
    for (;;) {
        for (int i = 0; i < offered.size(); ++i)
            out_ << '[' << (i + 1) << "] " << systemText(buttonCaption(offered[i])) << "  ";
        out_ << '(' << systemText(buttonCaption(fallback)) << "): ";
        QString line;
        if (!readLine(line)) {
            out_ << systemText(buttonCaption(fallback)) << '\n';
            out_.flush();
            return modalResultOf(fallback);
        }
        const QString answer = folded(line);
        if (answer.isEmpty()) return modalResultOf(fallback);
        bool isNumber = false;
        const int n = answer.toInt(&isNumber);
        if (isNumber && n >= 1 && n <= offered.size()) return modalResultOf(offered[n - 1]);
        // an exact caption wins over a prefix, so "no" is No and not "No a todos"
        for (TMsgDlgBtn b : offered)
            if (folded(systemText(buttonCaption(b))) == answer) return modalResultOf(b);
        for (TMsgDlgBtn b : offered)
            if (folded(systemText(buttonCaption(b))).startsWith(answer)) return modalResultOf(b);
    }
}

void TerminalDialogs::ShowMessage(const QString& msg) {
    const QString title = application().Title();
    out_ << (title.isEmpty() ? QString() : title + QStringLiteral(": ")) << forTerminal(msg) << '\n';
    out_.flush();
}

bool TerminalDialogs::InputQuery(const QString& caption, const QString& prompt, QString& value) {
    out_ << (caption.isEmpty() ? QString() : caption + QStringLiteral(" - ")) << forTerminal(prompt);
    if (!value.isEmpty()) out_ << " [" << value << ']';
    out_ << ": ";
    QString line;
    if (!readLine(line)) {
        out_ << '\n';
        out_.flush();
        return false;
    }
    // An empty line accepts the proposed value, so value stays as it was and the call still
    // succeeds. The text is taken untrimmed.
    if (!line.isEmpty()) value = line;
    return true;
}

// Asks until a path is acceptable. SelectDirectory can pass the same string as proposed and path,
// so path is written only once, just before returning.
bool TerminalDialogs::askPath(const QString& title, const QString& proposed, bool mustExist, bool folder,
                              const QString& defaultExt, QString& path) {
    for (;;) {
        out_ << title;
        if (!proposed.isEmpty()) out_ << " [" << proposed << ']';
        out_ << ": ";
        QString line;
        if (!readLine(line)) {
            out_ << '\n';
            out_.flush();
            return false;
        }
        QString chosen = line.trimmed().isEmpty() ? proposed : line.trimmed();
        if (chosen.isEmpty()) return false;
        // With defaultExt "txt", "notes" becomes "notes.txt", but "notes.v2" already has a suffix
        // and stays. This precedes the existence check, which must see the final name.
        if (!folder && !defaultExt.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
            chosen += QLatin1Char('.') + defaultExt;
        const QFileInfo info(chosen);
        if (mustExist && !(folder ? info.isDir() : info.isFile())) {
            out_ << (folder ? "No existe la carpeta: " : "No existe el archivo: ") << chosen << '\n';
            continue;
        }
        path = QDir::cleanPath(info.absoluteFilePath());
        return true;
    }
}

bool TerminalDialogs::SelectDirectory(const QString& caption, const QString& root, QString& directory) {
    return askPath(caption, directory.isEmpty() ? root : directory, true, true, QString(), directory);
}

bool TerminalDialogs::OpenFile(const FileDialogOptions& o, QString& fileName) {
    // The folder is joined only when both parts are given; otherwise the file name alone, perhaps
    // empty, is proposed.
    const QString proposed =
        o.fileName.isEmpty() || o.initialDir.isEmpty() ? o.fileName : QDir(o.initialDir).filePath(o.fileName);
    return askPath(o.title, proposed, true, false, o.defaultExt, fileName);
}

bool TerminalDialogs::SaveFile(const FileDialogOptions& o, QString& fileName) {
    // Same proposal as in OpenFile, but the file need not exist, since saving may create it.
    const QString proposed =
        o.fileName.isEmpty() || o.initialDir.isEmpty() ? o.fileName : QDir(o.initialDir).filePath(o.fileName);
    return askPath(o.title, proposed, false, false, o.defaultExt, fileName);
}

}  // namespace veltra::ui
