// The application object of the platform: the title message boxes carry, an integer tag that
// programs use as a process-wide slot (the current company code), the hint of the control under
// the mouse, the handler that unhandled errors reach, a way to let pending events run, and a
// request to terminate.
// Terminate only records the request and announces it: the program decides what ending means
// (the host closes the module's window, the command line leaves its event loop).
// Threading: main thread only; worker threads never touch it.
#pragma once

#include <QObject>
#include <QString>
#include <exception>
#include <functional>

namespace veltra::ui {

class Application : public QObject {
    Q_OBJECT
  public:
    using ExceptionHandler = std::function<void(const std::exception&)>;

    explicit Application(QObject* parent = nullptr);

    const QString& Title() const { return title_; }
    Application& setTitle(const QString& title);
    int Tag() const { return tag_; }
    Application& setTag(int tag);
    // The help file that the help button points the application to.
    const QString& HelpFile() const { return helpFile_; }
    Application& setHelpFile(const QString& file);
    // Whether the format settings follow the system's; a program that sets its own short date
    // format switches this off for the rest of the process.
    bool UpdateFormatSettings() const { return updateFormatSettings_; }
    Application& setUpdateFormatSettings(bool v);
    const QString& Hint() const { return hint_; }
    // Emits hintChanged when the text changes (the status bar follows it).
    Application& setHint(const QString& hint);

    // The OnException handler; without one, errors are shown as error message boxes
    // captioned with the title.
    Application& setOnException(ExceptionHandler handler);
    bool hasExceptionHandler() const { return bool(onException_); }
    // Routes an error that no caller handled to the handler. Never throws: a failure of the
    // handler itself is shown by the default display.
    void HandleException(const std::exception& e);
    // The same for the exception being handled (for use inside catch (...)).
    void HandleCurrentException();
    // The default display: an error message box with the error's message.
    void ShowException(const std::exception& e);

    // Lets pending events run (timers, repaints, queued signals) and returns.
    void ProcessMessages();

    // Records the request to end and emits terminateRequested once.
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Forgets a previous request (a module loaded again starts afresh).
    Application& resetTerminated();

    // Modal dialogs announce themselves so that forms can react (the platform's modal
    // begin and end events).
    void notifyModalBegin() { emit modalBegin(); }
    void notifyModalEnd() { emit modalEnd(); }

    // The message of any exception: veltra::Error's own text, otherwise what() read as UTF-8.
    static QString messageOf(const std::exception& e);

  signals:
    void titleChanged(const QString& title);
    void hintChanged(const QString& hint);
    void terminateRequested();
    void modalBegin();
    void modalEnd();

  private:
    QString title_;
    QString hint_;
    QString helpFile_;
    bool updateFormatSettings_ = true;
    int tag_ = 0;
    bool terminated_ = false;
    ExceptionHandler onException_;
};

// The process-wide application object: the one the program installed, else a default one
// created on first use.
Application& application();
// Installs a (not owned; nullptr returns to the default) and answers the one it replaces.
Application* setApplication(Application* a);

}  // namespace veltra::ui
