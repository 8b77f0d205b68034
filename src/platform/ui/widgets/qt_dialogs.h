// Dialogs drawn with Qt widgets: message boxes with the system's button captions, the input box
// and the folder and file pickers, modal over the given window (or the active one), announcing
// themselves to the application object's modal begin and end events.
// Threading: main (GUI) thread only.
#pragma once

#include "platform/ui/dialogs.h"

#include <QPointer>

class QWidget;

namespace veltra::ui {

class QtDialogs : public Dialogs {
  public:
    explicit QtDialogs(QWidget* parent = nullptr);

    QtDialogs& setParent(QWidget* parent);

    TModalResult MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons) override;
    TModalResult MessageBox(const QString& text, const QString& caption, TMsgDlgType type,
                            TMsgDlgButtons buttons = mbOK) override;
    void ShowMessage(const QString& msg) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
    bool SelectDirectory(const QString& caption, const QString& root, QString& directory) override;
    bool OpenFile(const FileDialogOptions& options, QString& fileName) override;
    bool SaveFile(const FileDialogOptions& options, QString& fileName) override;

    // The platform's "description|patterns|..." filter as a Qt name filter list.
    static QString qtFilter(const QString& platformFilter);

  private:
    QWidget* owner() const;

    // not owned: the window that dialogs are modal over, tracked in case it goes away first
    QPointer<QWidget> parent_;
};

// Loads Qt's Spanish translations (Debian's qt6-translations-l10n) into the application, once; false
// when they are not installed. Every program with windows calls it after creating its application.
bool instalarTraduccionesQt();

// What a title bar takes besides its caption (the icon, the buttons, the margins): a message box is
// at least as wide as its caption and this.
inline constexpr int kMargenBarraTitulo = 140;

}  // namespace veltra::ui
