#pragma once

#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

namespace veltra::process {

// Temporary phase clock.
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
