// The host's main window: a "Sesión" menu with the connection dialog, a "Procesos" menu with the
// modules of the modules folder, a task area where the open module's window is embedded, and an
// "Acerca de" box with the module's server identity. One task at a time: opening a process loads
// its module with the session and embeds the returned window; every resize of the task area is
// passed on with CambiarTamano; closing the task (from the menu, by the module closing its form,
// or by closing the window) gives the window back, unloads the module and closes the library.
// Main thread only.
#pragma once

#include "host_session.h"
#include "loaded_module.h"
#include "module_catalog.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QMessageBox;

namespace veltra_host {

class HostWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit HostWindow(const QString& modulesFolder, QWidget* parent = nullptr);
    ~HostWindow() override;

    void setSession(const HostSession& s) { session_ = s; }
    const HostSession& session() const { return session_; }

    // How the host asks for the session (the connection dialog unless a test says otherwise);
    // false when the user cancels.
    using SessionPrompt = std::function<bool(HostSession&)>;
    void setSessionPrompt(SessionPrompt p) { prompt_ = std::move(p); }
    // How the host shows its own failures (a critical message box unless a test says otherwise).
    using MessageHandler = std::function<void(const QString& title, const QString& text)>;
    void setMessageHandler(MessageHandler h) { message_ = std::move(h); }

    // Loads the module of `library` and embeds its window; asks for the session first when it is
    // not complete. False when nothing was embedded (the user has been told why).
    bool openModule(const QString& library, const QString& name = QString());
    // Ends the task; nothing happens when the form refuses to close.
    void closeTask();
    // Asks for the session again (the "Conectar..." item).
    bool connectSession();

    bool hasTask() const { return module_ != nullptr; }
    QWidget* taskArea() const { return taskArea_; }
    QWidget* embedded() const { return embedded_; }
    QMenu* processMenu() const { return processMenu_; }
    const QList<ModuleEntry>& modules() const { return modules_; }
    // The "Acerca de" text: the host, the open (or first) module and its server identity.
    QString aboutText();
    // The "Acerca de" box with that text, deleted when it closes.
    QMessageBox* aboutBox();

  signals:
    void taskOpened();
    void taskClosed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildMenus();
    // Closes the form, gives its window back, unloads the module; a form that refuses to close
    // keeps the task unless formMayRefuse is false (the window is going away).
    void endTask(bool formMayRefuse);
    void embed(VnmWindowHandle handle);
    void forwardSize();
    void showAbout();
    void fail(const QString& text);

    QString modulesFolder_;
    QList<ModuleEntry> modules_;
    HostSession session_;
    SessionPrompt prompt_;
    MessageHandler message_;
    QWidget* taskArea_ = nullptr;
    QLabel* emptyLabel_ = nullptr;
    QMenu* processMenu_ = nullptr;
    QAction* closeTaskAction_ = nullptr;
    std::unique_ptr<LoadedModule> module_;
    QString moduleName_;
    QPointer<QWidget> embedded_;  // the module's window (or the container of a foreign one)
    bool closing_ = false;
    // The host was asked to close while its task's form would not yet (a run it asked about).
    bool closeAfterTask_ = false;
};

}  // namespace veltra_host
