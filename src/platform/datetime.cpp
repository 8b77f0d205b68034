/*
 * Converts between a day-count double, calendar parts, Qt's date types and Unix seconds. Reading a
 * value goes through toStamp, which rounds to the millisecond and then splits days from time, so
 * the date and time functions agree near midnight. Values with a time of day are built by compose.
 * The two are a pair: for negative values the fraction runs away from zero, and plain addition or
 * flooring would give another time.
 */
#include "platform/datetime.h"

#include "platform/error.h"

#include <cmath>
#include <cstdint>

namespace veltra::dt {

namespace {

constexpr std::int64_t kMSecsPerDay = 86400000;
constexpr double kUnixEpoch = 25569.0;  // 1970-01-01 as a date-time

// Built on first use and shared afterwards; C++ makes that initialisation thread-safe.
const QDate& epoch() {
    static const QDate d(1899, 12, 30);
    return d;
}

// The platform splits a date-time into whole days and milliseconds of the day by rounding the
// whole value to the millisecond first, so 23:59:59.9996 belongs to the next day.
struct Stamp {
    std::int64_t days = 0;  // days since 1899-12-30, truncated towards zero
    std::int64_t msec = 0;  // milliseconds of the day, 0..86399999
};

// Days keep their sign and the time does not: -1.25 is -108000000 ms, which splits into day -1 and
// 21600000 ms, so 1899-12-29 06:00. As a consequence -0.25 and 0.25 both read as 06:00 on day 0.
Stamp toStamp(TDateTime v) {
    const std::int64_t total = std::llround(v * double(kMSecsPerDay));
    Stamp s;
    s.days = total / kMSecsPerDay;
    s.msec = std::abs(total) % kMSecsPerDay;
    return s;
}

// Days and a time of day put together as the platform does: before the epoch the time is
// subtracted, so that the fraction still reads as the time of day.
TDateTime compose(TDateTime date, TDateTime time) {
    return date < 0 ? date - std::abs(time) : date + std::abs(time);
}

}  // namespace

bool isLeapYear(int year) {
    return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0);
}

// An impossible month gives 0 instead of an index outside the table.
int daysInMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

bool tryEncodeDate(int year, int month, int day, TDateTime& out) {
    // The month is tested before daysInMonth is asked for its length. On failure out keeps its old
    // value.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return false;
    // Days before 1899-12-30 come out negative: 1899-12-29 is -1 and 1970-01-01 is 25569.
    out = double(epoch().daysTo(QDate(year, month, day)));
    return true;
}

bool tryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out) {
    const bool inDay = hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
                       msec >= 0 && msec < 1000;
    // The platform accepts 24:00:00.000 as the end of the day.
    const bool endOfDay = hour == 24 && minute == 0 && second == 0 && msec == 0;
    if (!inDay && !endOfDay) return false;
    // The sum is at most 86400000 and fits an int. 18:00 gives 0.75, and 24:00 gives 1.0, a whole
    // day.
    out = double(((hour * 60 + minute) * 60 + second) * 1000 + msec) / double(kMSecsPerDay);
    return true;
}

TDateTime encodeDate(int year, int month, int day) {
    TDateTime v = 0;
    if (!tryEncodeDate(year, month, day, v)) throw Error(QStringLiteral("Invalid argument to date encode"));
    return v;
}

TDateTime encodeTime(int hour, int minute, int second, int msec) {
    TDateTime v = 0;
    if (!tryEncodeTime(hour, minute, second, msec, v))
        throw Error(QStringLiteral("Invalid argument to time encode"));
    return v;
}

TDateTime encodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    return compose(encodeDate(year, month, day), encodeTime(hour, minute, second, msec));
}

// The day count includes the rounding in toStamp, so a value less than half a millisecond before
// midnight gives the next day, just as decodeTime then gives 00:00.
DateParts decodeDate(TDateTime v) {
    const QDate d = epoch().addDays(toStamp(v).days);
    return DateParts{d.year(), d.month(), d.day()};
}

TimeParts decodeTime(TDateTime v) {
    std::int64_t ms = toStamp(v).msec;
    TimeParts t;
    t.msec = int(ms % 1000);
    ms /= 1000;
    t.second = int(ms % 60);
    ms /= 60;
    t.minute = int(ms % 60);
    t.hour = int(ms / 60);
    return t;
}

// The remainder turns Qt's Sunday from 7 to 0 before 1 is added, so Sunday is 1, Monday 2 and
// Saturday 7. Value 0, a Saturday, gives 7.
int dayOfWeek(TDateTime v) {
    // QDate counts Monday = 1 .. Sunday = 7.
    return epoch().addDays(toStamp(v).days).dayOfWeek() % 7 + 1;
}

TDateTime dateOf(TDateTime v) {
    return double(toStamp(v).days);
}

// Not negative even for dates before 1899-12-30: -1.25 gives 0.25.
TDateTime timeOf(TDateTime v) {
    return double(toStamp(v).msec) / double(kMSecsPerDay);
}

TDateTime now() {
    return fromQDateTime(QDateTime::currentDateTime());
}

TDateTime today() {
    return fromQDate(QDate::currentDate());
}

TDateTime fromQDateTime(const QDateTime& v) {
    // An invalid date-time becomes 0, which is also midnight of 1899-12-30, so callers that must
    // tell them apart have to check first.
    if (!v.isValid()) return 0;
    const QTime t = v.time();
    return compose(fromQDate(v.date()), double(t.msecsSinceStartOfDay()) / double(kMSecsPerDay));
}

TDateTime endOfDay(const QDate& v) {
    return compose(fromQDate(v), 86399.0 / 86400.0);
}

TDateTime fromQDate(const QDate& v) {
    return v.isValid() ? double(epoch().daysTo(v)) : 0.0;
}

QDateTime toQDateTime(TDateTime v) {
    const Stamp s = toStamp(v);
    return QDateTime(epoch().addDays(s.days), QTime::fromMSecsSinceStartOfDay(int(s.msec)));
}

QDate toQDate(TDateTime v) {
    return epoch().addDays(toStamp(v).days);
}

double toUnixSeconds(TDateTime v) {
    // Splitting first keeps early dates right: -1.25 gives -25570 days plus 21600 seconds, or
    // -2209226400, while scaling the double directly would land twelve hours earlier.
    const Stamp s = toStamp(v);
    return double(s.days - std::int64_t(kUnixEpoch)) * 86400.0 + double(s.msec) / 1000.0;
}

TDateTime fromUnixSeconds(double seconds) {
    const std::int64_t ms = std::llround(seconds * 1000.0);
    std::int64_t days = ms / kMSecsPerDay;
    std::int64_t rest = ms % kMSecsPerDay;
    // Integer division truncates towards zero, so moments before 1970 need a borrow to get a time
    // within the day. For -1 second, rest goes from -1000 to 86399000 and days from 0 to -1, which
    // is 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += kMSecsPerDay;
        --days;
    }
    return compose(double(days + std::int64_t(kUnixEpoch)), double(rest) / double(kMSecsPerDay));
}

}  // namespace veltra::dt
