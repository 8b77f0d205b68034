// Keeps password guessing slow without holding a request thread: after a few failed logins each
// further failure closes the door for a while (doubling up to a ceiling), and tries that come
// while it is closed are refused at once, before any password is checked. Failures are counted
// for a user from one client address, for a client address whatever the user, and for a user
// whatever the address (more free failures for the last two, which many people share); a success
// forgets the user's failures from that address, a quiet period all of them.
// The server keeps the counts in the database (SV_INTEN), where every server of an installation
// sees them, and takes each try (reserve) before its password is checked, by a compare-and-set on
// each count: once the free failures are spent, a try that finds the door open closes it for the
// time the next failure would, so that of many tries arriving together when the door opens only
// one gets a check; before that, at most kMaxChecking checks of one user from one address run at
// once (a run's workers log in together). The try ends as a failure or a success (finish); a success gives
// back the door it closed. The in-memory form (failed, refusedFor) counts for one process. Thread-safe.
#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <chrono>

namespace veltra::db {
class Connection;
}

namespace veltra::server {

class LoginThrottle {
  public:
    struct Policy {
        int freeFailures = 3;                        // of one user from one address, let through at once
        int freeAddressFailures = 20;                // of one client address, whatever the user
        int freeUserFailures = 30;                   // of one user, whatever the address
        std::chrono::milliseconds firstDelay{1000};  // the door closes this long, doubled each time
        std::chrono::milliseconds maxDelay{60000};
        std::chrono::seconds forgetAfter{900};  // failures older than this are forgotten
    };

    LoginThrottle() = default;
    explicit LoginThrottle(Policy policy) : policy_(policy) {}

    // How long the door stays closed after the n-th (1-based) failure when `free` are let through.
    static std::chrono::milliseconds delayFor(const Policy& policy, int failures, int free);
    static std::chrono::milliseconds delayFor(const Policy& policy, int failures) {
        return delayFor(policy, failures, policy.freeFailures);
    }

    // How much longer tries of the user from the address are refused; zero: let it through.
    std::chrono::milliseconds refusedFor(const QString& user, const QString& address) const;
    void failed(const QString& user, const QString& address);
    void succeeded(const QString& user, const QString& address);
    int failures(const QString& user, const QString& address) const;

    // The database form. A try taken: wait zero, what it changed noted for finish(); otherwise
    // how long the door stays closed (nothing taken).
    static constexpr int kMaxChecking = 32;
    struct Reservation {
        std::chrono::milliseconds wait{0};
        struct Count {
            QString key;
            int free = 0;
            qint64 untilBefore = 0, untilTaken = 0;  // the door before the try and as the try left it
        };
        QList<Count> taken;
    };
    Reservation reserve(db::Connection& c, const QString& user, const QString& address) const;
    // A failure is counted; a success forgets the user's failures from the address and gives back
    // the doors the try closed; a withdrawn try (refused on a later count) only gives them back.
    enum class Outcome { Failed, Succeeded, Withdrawn };
    void finish(db::Connection& c, const Reservation& r, Outcome outcome) const;

  private:
    struct Entry {
        int count = 0;
        std::chrono::steady_clock::time_point last, until;
    };
    void count(const QString& key, int free, std::chrono::steady_clock::time_point now);

    Policy policy_;
    mutable QMutex mutex_;
    QHash<QString, Entry> entries_;  // "P|user|address", "A|address", "U|user" (user upper case)
};

}  // namespace veltra::server
