/*
 * Carries a signal from its handler to the event loop through a pipe: the handler writes one byte,
 * the notifier sees the read end become readable, and onSignal() runs the action as ordinary code.
 */
#include "vnmvadar/interrupt_watch.h"

#include <fcntl.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <csignal>

namespace vnmvadar {

namespace {

int gPipe[2] = {-1, -1};

// Only async-signal-safe calls: the main thread does the work.
extern "C" void onInterrupt(int signal) {
    std::signal(signal, SIG_DFL);
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
}

}  // namespace

InterruptWatch::InterruptWatch(std::function<void()> action) : action_(std::move(action)) {
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { onSignal(); });
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
}

InterruptWatch::~InterruptWatch() {
    // The handlers go before the pipe, so that no signal writes to a closed descriptor.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    delete notifier_;
    if (gPipe[0] >= 0) ::close(gPipe[0]);
    if (gPipe[1] >= 0) ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

void InterruptWatch::onSignal() {
    char buffer[16];
    // Empties the pipe, or the notifier would fire again for the same byte; the read end does not
    // block, so the loop ends once nothing is left.
    while (::read(gPipe[0], buffer, sizeof buffer) > 0) {
    }
    // SIGINT and SIGTERM are reset separately, so one of each can arrive; the action still runs
    // once.
    if (interrupted_) return;
    interrupted_ = true;
    if (action_) action_();
}

}  // namespace vnmvadar
