// Ctrl-C during a run: the first SIGINT (or SIGTERM) calls the given action on the main thread,
// through the event loop that the process client keeps running while it waits, so that the
// server is asked to cancel and the workers end with their answers; the signal's default comes
// back at once, so a second Ctrl-C ends the program.
// Main thread only; one watch at a time.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace vnmvadar {

class InterruptWatch : public QObject {
  public:
    explicit InterruptWatch(std::function<void()> action);
    ~InterruptWatch() override;
    bool interrupted() const { return interrupted_; }

  private:
    void onSignal();

    std::function<void()> action_;
    QSocketNotifier* notifier_ = nullptr;  // child of this object
    bool interrupted_ = false;
};

}  // namespace vnmvadar
