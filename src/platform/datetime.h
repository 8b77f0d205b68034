// Date-times as the original platform keeps them: a double, days since 1899-12-30, the fraction
// the time of day, no time zone. Encoding an impossible date or time raises veltra::Error with
// the platform's conversion messages. All functions are pure and thread-safe.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace veltra::dt {

using TDateTime = double;

struct DateParts {
    int year = 0, month = 0, day = 0;
};
struct TimeParts {
    int hour = 0, minute = 0, second = 0, msec = 0;
};

bool isLeapYear(int year);
int daysInMonth(int year, int month);

bool tryEncodeDate(int year, int month, int day, TDateTime& out);
bool tryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out);
TDateTime encodeDate(int year, int month, int day);                    // raises on impossible dates
TDateTime encodeTime(int hour, int minute, int second, int msec = 0);  // raises on impossible times
TDateTime encodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);

DateParts decodeDate(TDateTime v);
TimeParts decodeTime(TDateTime v);  // rounded to the millisecond
int dayOfWeek(TDateTime v);         // 1 = Sunday .. 7 = Saturday, as on the platform

TDateTime dateOf(TDateTime v);  // the date part (time 00:00)
TDateTime timeOf(TDateTime v);  // the time part
TDateTime now();
TDateTime today();

TDateTime fromQDateTime(const QDateTime& v);  // local wall clock, no time zone arithmetic
TDateTime fromQDate(const QDate& v);
// The last second of the day (23:59:59), for ranges whose final day counts whole.
TDateTime endOfDay(const QDate& v);
QDateTime toQDateTime(TDateTime v);
QDate toQDate(TDateTime v);

// Seconds since 1970-01-01 00:00 with the date-time read as UTC (the wire's form).
double toUnixSeconds(TDateTime v);
TDateTime fromUnixSeconds(double seconds);

}  // namespace veltra::dt
