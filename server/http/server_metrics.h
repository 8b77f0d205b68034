// The server's figures for an outside monitor, in the Prometheus text format: runs' process calls
// started, finished and failed with their seconds as a histogram, answers by HTTP status and login
// refusals (counted here as they happen), and what the caller samples when the page is asked for
// (sessions, database pool, request bytes in flight). Counts only: no user, company or statement.
// Process-wide; every function is thread-safe.
#pragma once

#include <QByteArray>
#include <cstddef>

namespace veltra::server::metrics {

void countAnswer(int status);
void countLoginRefusal();
void runStarted();
void runEnded(bool ok, double seconds);

struct Sample {
    long long activeSessions = 0;
    int poolInUse = 0;
    int poolWaiting = 0;
    std::size_t bytesInFlight = 0;
};

QByteArray render(const Sample& sample);

}  // namespace veltra::server::metrics
