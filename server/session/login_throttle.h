// Slows down repeated failed logins of one user: after a few failures in a row each further failed
// answer waits longer (doubling up to a ceiling); a success or a quiet period forgets them.
// It slows guessing without locking the real user out. Kept per server process: a guesser spread
// over several servers is still slowed on each.
// Thread-safe.
#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <chrono>

namespace veltra::server {

class LoginThrottle {
  public:
    struct Policy {
        int freeFailures = 3;                       // failures answered at once
        std::chrono::milliseconds firstDelay{250};  // the delay after them, doubled each time
        std::chrono::milliseconds maxDelay{8000};
        std::chrono::seconds forgetAfter{900};  // failures older than this are forgotten
    };

    LoginThrottle() = default;
    explicit LoginThrottle(Policy policy) : policy_(policy) {}

    // The delay the answer to a failure number n (1-based) waits under the policy.
    static std::chrono::milliseconds delayFor(const Policy& policy, int failures);

    // Records a failure of the user and answers how long its answer must wait.
    std::chrono::milliseconds failed(const QString& user);
    void succeeded(const QString& user);
    int failures(const QString& user) const;

  private:
    struct Entry {
        int count = 0;
        std::chrono::steady_clock::time_point last;
    };
    Policy policy_;
    mutable QMutex mutex_;
    QHash<QString, Entry> entries_;  // by upper-case user code
};

}  // namespace veltra::server
