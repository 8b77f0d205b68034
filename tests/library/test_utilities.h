// Helpers shared by the shared data module's utility tests: dates written out, and the message of
// the error an action raises.
#pragma once

#include "platform/datetime.h"
#include "platform/error.h"

#include <QString>
#include <functional>
#include <ostream>

namespace veltra::test {

inline dt::TDateTime ymd(int y, int m, int d) {
    return dt::encodeDate(y, m, d);
}

inline dt::TDateTime ymdhms(int y, int m, int d, int h, int n, int s = 0, int ms = 0) {
    return dt::encodeDateTime(y, m, d, h, n, s, ms);
}

// The date written back as text, so that a failing case shows a readable date.
inline QString dateText(dt::TDateTime v) {
    const dt::DateParts d = dt::decodeDate(v);
    const dt::TimeParts t = dt::decodeTime(v);
    return QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
        .arg(d.year, 4, 10, QChar('0'))
        .arg(d.month, 2, 10, QChar('0'))
        .arg(d.day, 2, 10, QChar('0'))
        .arg(t.hour, 2, 10, QChar('0'))
        .arg(t.minute, 2, 10, QChar('0'))
        .arg(t.second, 2, 10, QChar('0'))
        .arg(t.msec, 3, 10, QChar('0'));
}

inline QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

}  // namespace veltra::test

// Failing comparisons of texts show the text.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
