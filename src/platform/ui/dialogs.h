// The user-interaction services of the platform: message boxes with the platform's message types,
// buttons and modal results, plain messages, a one-line input box and folder and file pickers.
// Engine code talks to its user only through this interface; the program installs the
// implementation that fits it (Qt widgets, a terminal, or a scripted one in tests) as the
// process-wide current one.
// Threading: dialogs are shown from the main thread only; the current-instance accessors are
// read and written from the main thread.
#pragma once

#include <QFlags>
#include <QString>
#include <functional>

namespace veltra::ui {

// The kind of a message box: its icon and default caption.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// The buttons a message box may offer, combinable as TMsgDlgButtons.
enum TMsgDlgBtn : unsigned {
    mbYes = 0x001,
    mbNo = 0x002,
    mbOK = 0x004,
    mbCancel = 0x008,
    mbAbort = 0x010,
    mbRetry = 0x020,
    mbIgnore = 0x040,
    mbAll = 0x080,
    mbNoToAll = 0x100,
    mbYesToAll = 0x200,
    mbHelp = 0x400,
    mbClose = 0x800,
};
Q_DECLARE_FLAGS(TMsgDlgButtons, TMsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(TMsgDlgButtons)

// The modal result a dialog answers, with the platform's values.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrClose = 8,
    mrHelp = 9,
    mrAll = 12,
    mrNoToAll = 13,
    mrYesToAll = 14,
};

// Every button, in the order a message box lays them out.
inline constexpr TMsgDlgBtn kAllButtons[] = {mbYes,    mbNo,  mbOK,      mbCancel,   mbAbort, mbRetry,
                                             mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp,  mbClose};

TModalResult modalResultOf(TMsgDlgBtn button);
// The button a message box focuses first: OK, else Yes, else Retry, else the first one offered.
TMsgDlgBtn defaultButton(TMsgDlgButtons buttons);
// Captions in the system's language ("Sí", "Aceptar", ...) without accelerator marks.
QString buttonCaption(TMsgDlgBtn button);
// The caption a message box of this kind gets when none is given ("Confirmación", ...).
QString typeCaption(TMsgDlgType type);

// What a file picker is asked for. The filter is in the platform's form, pairs of
// description and patterns separated by "|" ("Archivos XML|*.xml"); either order of a pair
// is accepted by the implementations.
struct FileDialogOptions {
    QString title;
    QString filter;
    QString defaultExt;  // without the dot; added to a chosen name that has no extension
    QString initialDir;
    QString fileName;  // proposed name
};

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // A message box with the kind's caption; answers the pressed button's result (the
    // default button's when there is nobody to ask).
    virtual TModalResult MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
    // A message box with its own caption (an empty caption takes the kind's).
    virtual TModalResult MessageBox(const QString& text, const QString& caption, TMsgDlgType type,
                                    TMsgDlgButtons buttons = mbOK) = 0;
    // A plain message with an OK button, captioned with the application title.
    virtual void ShowMessage(const QString& msg) = 0;
    // Asks for one line of text; false when the user cancels (value is then left as it was).
    virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value) = 0;
    // Picks an existing folder; false when cancelled.
    virtual bool SelectDirectory(const QString& caption, const QString& root, QString& directory) = 0;
    // Pick a file to read or to write; false when cancelled.
    virtual bool OpenFile(const FileDialogOptions& options, QString& fileName) = 0;
    virtual bool SaveFile(const FileDialogOptions& options, QString& fileName) = 0;

    // The text typed, or defaultValue when the user cancels.
    QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue);

    // The system's own texts of a dialog (its buttons' captions, a kind's caption) go through
    // `translator` while it is set: a form in another language sets its dictionary for the
    // dialogs it asks. Answers the translator it replaces.
    using TextTranslator = std::function<QString(const QString&)>;
    TextTranslator setSystemTextTranslator(TextTranslator translator);
    QString systemText(const QString& text) const { return translator_ ? translator_(text) : text; }

  private:
    TextTranslator translator_;
};

// The process-wide current dialogs. Until a program installs its own, a terminal implementation
// that writes to the standard error and answers every question with its default, so that a
// server or a test never waits for a reader.
Dialogs& dialogs();
// Installs d (not owned; nullptr returns to the default) and answers the one it replaces.
Dialogs* setDialogs(Dialogs* d);

// Installs a Dialogs for the lifetime of a scope and puts the previous one back.
class ScopedDialogs {
  public:
    explicit ScopedDialogs(Dialogs& d) : previous_(setDialogs(&d)) {}
    ~ScopedDialogs() { setDialogs(previous_); }
    ScopedDialogs(const ScopedDialogs&) = delete;
    ScopedDialogs& operator=(const ScopedDialogs&) = delete;

  private:
    Dialogs* previous_;
};

}  // namespace veltra::ui
