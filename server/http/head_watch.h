// The listener's connections and whose request head is still coming: a head must be complete
// within its deadline from the connection (or from the previous answer on it), and when the table
// of connections is full a new connection displaces the oldest one still sending its head, so
// that clients trickling heads cannot keep a login out. A connection is ended by shutting its
// socket down; the event loop then closes it as it would a client that went away.
// Thread-safe (the event loop reports, a thread of its own enforces the deadline).
#pragma once

#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace veltra::server {

class HeadWatch {
  public:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        int fd = -1;
        Clock::time_point since;
        bool waiting = true;  // its head is still coming
        bool ended = false;   // shut down here: not displaced twice
        std::list<Entry*>::iterator at;
    };

    HeadWatch(int tableSize, std::chrono::milliseconds deadline);
    ~HeadWatch();
    HeadWatch(const HeadWatch&) = delete;
    HeadWatch& operator=(const HeadWatch&) = delete;

    Entry* opened(int fd);
    void headComplete(Entry* e);
    void answered(Entry* e);  // the next head on it is awaited
    void closed(Entry* e);
    int connections() const;
    void stop();

  private:
    void end(Entry* e);  // with the lock held
    void sweep();

    const int tableSize_;
    const std::chrono::milliseconds deadline_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::list<Entry*> entries_;  // oldest wait first
    int count_ = 0;
    bool stopping_ = false;
    std::thread sweeper_;
};

}  // namespace veltra::server
