#pragma once

#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

namespace veltra::process {

// Where a run's time goes, as the client sees it: with VELTRA_PHASES set in the environment each
// phase's end is printed on the error output with the seconds since the first one. Main thread.
inline void phase(const char* name) {
    static const bool on = std::getenv("VELTRA_PHASES") != nullptr;
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    if (on) std::fprintf(stderr, "PHASE %8.3f %s\n", double(t.nsecsElapsed()) / 1e9, name);
}

}  // namespace veltra::process
