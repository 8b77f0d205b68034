// The time a run still needs, from its rate so far: shown beside the elapsed time once enough
// items are done for the rate to mean something (a twentieth of the run, and at least 10 items
// and 3 seconds), so the first, slower contracts do not promise hours.
// Pure functions; safe from any thread.
#pragma once

#include <QString>
#include <optional>

namespace veltra::process {

// Seconds left; nullopt while the rate is not yet known or the run is done.
std::optional<double> remainingSeconds(double elapsedSeconds, int done, int total);
// " (restan aprox. 00:02:05)" for the time label; empty while unknown.
QString remainingText(double elapsedSeconds, int done, int total);

}  // namespace veltra::process
