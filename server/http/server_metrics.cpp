/*
 * Counts answers, refused logins and runs in process-wide atomics, and render() writes them in the
 * Prometheus text format. Request threads count without a lock, so a rendering may fall between
 * two increments of the same run; the order in which runEnded() writes and render() reads keeps
 * the histogram consistent. The gauges are not counted here but come from the caller's Sample.
 */
#include "server/http/server_metrics.h"

#include <array>
#include <atomic>

namespace veltra::server::metrics {

namespace {

// A run's process call lasts from a fraction of a second (a small share) to many minutes.
constexpr std::array<double, 12> kBuckets{0.1, 0.5, 1, 2.5, 5, 10, 30, 60, 120, 300, 900, 1800};

struct Counters {
    // Indexed directly by HTTP status, so 404 is counted in answers[404]; the entries below 100
    // stay unused.
    std::array<std::atomic<long long>, 600> answers{};
    std::atomic<long long> loginRefusals{0};
    std::atomic<long long> runsStarted{0}, runsFinished{0}, runsFailed{0};
    std::array<std::atomic<long long>, kBuckets.size()> buckets{};
    std::atomic<long long> runCount{0};
    std::atomic<long long> runMicroseconds{0};
};

Counters& counters() {
    static Counters* c = new Counters;  // request threads may count while the process exits
    return *c;
}

// Labels come already formatted: name x, labels a="1" and value 3 give x{a="1"} 3. Fifteen digits
// print whole counts below 10^15 exactly, without an exponent.
void line(QByteArray& out, const char* name, const QByteArray& labels, double value) {
    out += name;
    if (!labels.isEmpty()) out += '{' + labels + '}';
    out += ' ' + QByteArray::number(value, 'g', 15) + '\n';
}

// Written once per metric, ahead of all its samples, as the format wants them grouped.
void head(QByteArray& out, const char* name, const char* type, const char* help) {
    out += QByteArray("# HELP ") + name + ' ' + help + '\n';
    out += QByteArray("# TYPE ") + name + ' ' + type + '\n';
}

}  // namespace

void countAnswer(int status) {
    // The range check also keeps the index inside the array; other values are dropped.
    if (status >= 100 && status < 600) ++counters().answers[std::size_t(status)];
}

void countLoginRefusal() {
    ++counters().loginRefusals;
}

void runStarted() {
    ++counters().runsStarted;
}

// Call it once for each runStarted(), so that started less finished and failed gives the runs in
// progress.
void runEnded(bool ok, double seconds) {
    Counters& c = counters();
    ++(ok ? c.runsFinished : c.runsFailed);
    // Buckets are cumulative: a run of 7 seconds raises the seven from 10 to 1800, and one of 2000
    // seconds raises none and shows only under +Inf.
    for (std::size_t i = 0; i < kBuckets.size(); ++i)
        if (seconds <= kBuckets[i]) ++c.buckets[i];
    // Whole microseconds let the sum be an integer atomic: 0.25 seconds adds 250000.
    c.runMicroseconds += (long long)(seconds * 1e6);
    // Raised last, so that a run seen in the count is already in its buckets and in the sum.
    ++c.runCount;
}

QByteArray render(const Sample& s) {
    Counters& c = counters();
    QByteArray out;
    head(out, "veltra_runs_started_total", "counter",
         "Process calls of runs started (one per worker's share).");
    line(out, "veltra_runs_started_total", {}, double(c.runsStarted.load()));
    head(out, "veltra_runs_finished_total", "counter", "Process calls of runs that finished without error.");
    line(out, "veltra_runs_finished_total", {}, double(c.runsFinished.load()));
    head(out, "veltra_runs_failed_total", "counter", "Process calls of runs that ended with an error.");
    line(out, "veltra_runs_failed_total", {}, double(c.runsFailed.load()));

    head(out, "veltra_run_seconds", "histogram", "Seconds a run's process call took.");
    // the count is read first: a bucket is never below a call counted in it later
    const long long count = c.runCount.load();
    const double sum = double(c.runMicroseconds.load()) / 1e6;
    long long previous = 0;
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
        // Runs ending during the loop may raise later buckets, so each value is held between the
        // previous one and the count. With count 5 and previous 3, a bucket read as 6 is written
        // as 5.
        const long long n = qMin(count, qMax(previous, c.buckets[i].load()));
        previous = n;
        line(out, "veltra_run_seconds_bucket", "le=\"" + QByteArray::number(kBuckets[i], 'g', 6) + '"',
             double(n));
    }
    // Equals the count by definition, and so includes runs longer than the last bound.
    line(out, "veltra_run_seconds_bucket", "le=\"+Inf\"", double(count));
    line(out, "veltra_run_seconds_sum", {}, sum);
    line(out, "veltra_run_seconds_count", {}, double(count));

    head(out, "veltra_sessions_active", "gauge", "Sessions that have not expired.");
    line(out, "veltra_sessions_active", {}, double(s.activeSessions));
    head(out, "veltra_db_pool_in_use", "gauge", "Database connections lent to request threads.");
    line(out, "veltra_db_pool_in_use", {}, double(s.poolInUse));
    head(out, "veltra_db_pool_waiting", "gauge", "Request threads waiting for a free database connection.");
    line(out, "veltra_db_pool_waiting", {}, double(s.poolWaiting));
    head(out, "veltra_request_bytes_in_flight", "gauge", "Bytes of request bodies being received or served.");
    line(out, "veltra_request_bytes_in_flight", {}, double(s.bytesInFlight));

    head(out, "veltra_http_requests_total", "counter", "Answers sent, by HTTP status.");
    // Only statuses answered at least once get a line, so a new series appears with its first
    // answer.
    for (std::size_t status = 100; status < c.answers.size(); ++status)
        if (const long long n = c.answers[status].load())
            line(out, "veltra_http_requests_total",
                 "status=\"" + QByteArray::number(qulonglong(status)) + '"', double(n));
    head(out, "veltra_login_refusals_total", "counter",
         "Logins refused (bad credentials, throttled, no access).");
    line(out, "veltra_login_refusals_total", {}, double(c.loginRefusals.load()));
    return out;
}

}  // namespace veltra::server::metrics
