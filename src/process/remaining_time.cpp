#include "process/remaining_time.h"

#include <algorithm>
#include <cmath>

namespace veltra::process {

std::optional<double> remainingSeconds(double elapsedSeconds, int done, int total) {
    if (total <= 0 || done <= 0 || done >= total || elapsedSeconds < 3) return std::nullopt;
    if (done < std::max(10, total / 20)) return std::nullopt;
    return elapsedSeconds * double(total - done) / double(done);
}

QString remainingText(double elapsedSeconds, int done, int total) {
    const std::optional<double> left = remainingSeconds(elapsedSeconds, done, total);
    if (!left) return QString();
    const qint64 s = qint64(std::ceil(*left));
    return QStringLiteral(" (restan aprox. %1:%2:%3)")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace veltra::process
