#include "platform/ui/application.h"

#include "platform/error.h"
#include "platform/ui/dialogs.h"

#include <QCoreApplication>

namespace veltra::ui {

Application::Application(QObject* parent) : QObject(parent) {}

Application& Application::setTitle(const QString& title) {
    if (title != title_) {
        title_ = title;
        emit titleChanged(title_);
    }
    return *this;
}

Application& Application::setTag(int tag) {
    tag_ = tag;
    return *this;
}

Application& Application::setHelpFile(const QString& file) {
    helpFile_ = file;
    return *this;
}

Application& Application::setUpdateFormatSettings(bool v) {
    updateFormatSettings_ = v;
    return *this;
}

Application& Application::setHint(const QString& hint) {
    if (hint != hint_) {
        hint_ = hint;
        emit hintChanged(hint_);
    }
    return *this;
}

Application& Application::setOnException(ExceptionHandler handler) {
    onException_ = std::move(handler);
    return *this;
}

QString Application::messageOf(const std::exception& e) {
    if (auto* err = dynamic_cast<const Error*>(&e)) return err->message();
    return QString::fromUtf8(e.what());
}

void Application::ShowException(const std::exception& e) {
    try {
        dialogs().MessageBox(messageOf(e), title_, mtError, mbOK);
    } catch (...) {
        // the last resort of error display has nobody left to tell
    }
}

void Application::HandleException(const std::exception& e) {
    if (!onException_) {
        ShowException(e);
        return;
    }
    try {
        onException_(e);
    } catch (const std::exception& inner) {
        ShowException(inner);
    } catch (...) {
        ShowException(e);
    }
}

void Application::HandleCurrentException() {
    try {
        throw;
    } catch (const std::exception& e) {
        HandleException(e);
    } catch (...) {
        HandleException(Error(QStringLiteral("Error desconocido")));
    }
}

void Application::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Application::Terminate() {
    if (terminated_) return;
    terminated_ = true;
    emit terminateRequested();
}

Application& Application::resetTerminated() {
    terminated_ = false;
    return *this;
}

namespace {
Application*& installed() {
    static Application* a = nullptr;
    return a;
}
}  // namespace

Application& application() {
    if (Application* a = installed()) return *a;
    static Application fallback;
    return fallback;
}

Application* setApplication(Application* a) {
    Application* previous = installed();
    installed() = a;
    return previous;
}

}  // namespace veltra::ui
