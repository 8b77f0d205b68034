/*
 * Keeps one entry per open connection in a list under one mutex. The event loop's reports add,
 * move and remove entries, while a sweeper thread ends those that wait past the deadline. Ending
 * only shuts the socket down: the entry stays listed and counted until closed() frees it.
 */
#include "server/http/head_watch.h"

#include <sys/socket.h>

namespace veltra::server {

HeadWatch::HeadWatch(int tableSize, std::chrono::milliseconds deadline)
    : tableSize_(tableSize), deadline_(deadline), sweeper_([this] { sweep(); }) {}

HeadWatch::~HeadWatch() {
    // Joins the sweeper first, as it walks the entries deleted next.
    stop();
    for (Entry* e : entries_) delete e;
}

void HeadWatch::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (sweeper_.joinable()) sweeper_.join();
}

void HeadWatch::end(Entry* e) {
    if (e->ended) return;
    e->ended = true;
    ::shutdown(e->fd, SHUT_RDWR);
}

HeadWatch::Entry* HeadWatch::opened(int fd) {
    auto* e = new Entry;
    e->fd = fd;
    e->since = Clock::now();
    std::lock_guard lock(mutex_);
    e->at = entries_.insert(entries_.end(), e);
    // With a table of 100, the 101st connection ends the first entry still waiting; if no other
    // waits, none is displaced.
    if (++count_ > tableSize_) {
        for (Entry* old : entries_) {
            if (old != e && old->waiting && !old->ended) {
                end(old);
                break;
            }
        }
    }
    return e;
}

void HeadWatch::headComplete(Entry* e) {
    std::lock_guard lock(mutex_);
    e->waiting = false;
}

void HeadWatch::answered(Entry* e) {
    std::lock_guard lock(mutex_);
    e->waiting = true;
    e->since = Clock::now();
    // Moving the node to the end keeps the oldest wait first and leaves e->at valid.
    entries_.splice(entries_.end(), entries_, e->at);
}

void HeadWatch::closed(Entry* e) {
    {
        std::lock_guard lock(mutex_);
        entries_.erase(e->at);
        --count_;
    }
    delete e;
}

int HeadWatch::connections() const {
    std::lock_guard lock(mutex_);
    return count_;
}

void HeadWatch::sweep() {
    std::unique_lock lock(mutex_);
    auto last = Clock::now();
    while (!stopping_) {
        wake_.wait_for(lock, std::chrono::milliseconds(250));
        const auto now = Clock::now();
        // Woken far too late: the process was stopped or starved, and the event loop with it; the
        // heads that came meanwhile were not read yet, and their time starts now.
        if (now - last > std::chrono::seconds(2))
            for (Entry* e : entries_)
                if (e->waiting) e->since = now;
        last = now;
        // With a 10 s deadline, a head awaited since second 5 is ended by the first pass from
        // second 15 on, normally within 250 ms.
        const auto late = now - deadline_;
        for (Entry* e : entries_)
            if (e->waiting && e->since <= late) end(e);
    }
}

}  // namespace veltra::server
