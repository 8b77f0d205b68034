// The platform's format settings and its picture formatting of dates and numbers.
// The settings are process-wide: initialised from the system locale, changed at run time only from
// the main thread (the login sets the short date format); reading them from worker threads is safe
// while nobody writes them.
#pragma once

#include "platform/datetime.h"

#include <QLocale>
#include <QString>
#include <QStringList>

namespace veltra::fmt {

struct FormatSettings {
    QString shortDateFormat = "dd/mm/yyyy";  // picture, as the platform writes it
    QString longDateFormat = "dd/mm/yyyy";
    QChar dateSeparator = '/';
    QString shortTimeFormat = "hh:nn";
    QString longTimeFormat = "hh:nn:ss";
    QChar timeSeparator = ':';
    QChar decimalSeparator = '.';
    QChar thousandSeparator = ',';
    QString timeAMString = "a.m.";
    QString timePMString = "p.m.";
    QStringList shortMonthNames;  // 12 entries, "ene".."dic" style
    QStringList longMonthNames;
    QStringList shortDayNames;  // 7 entries, Sunday first
    QStringList longDayNames;
    // Two-digit years read back fall within this many years before the current year and the
    // years after it up to a century.
    int twoDigitYearCenturyWindow = 50;
};

// The settings in force (a copy is cheap to take for a worker).
const FormatSettings& settings();
// Replaces the settings in force.
void setSettings(const FormatSettings& s);
// Settings read from the system locale (what the process starts with).
FormatSettings systemSettings();
// Settings read from a locale: its pictures with four-digit years in the short date, separators,
// names. The C locale (none configured) gives dd/mm/yyyy, '.' and ',' with Spanish names.
FormatSettings settingsFromLocale(const QLocale& locale);

// Picture formatting of date-times: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz
// am/pm ampm c t tt / : and quoted literals, as the platform's FormatDateTime.
QString formatDateTime(const QString& picture, dt::TDateTime v, const FormatSettings& s = settings());
// The platform's DateTimeToStr: short date format, plus the long time when the time is not zero.
QString dateTimeToStr(dt::TDateTime v, const FormatSettings& s = settings());
QString dateToStr(dt::TDateTime v, const FormatSettings& s = settings());
QString timeToStr(dt::TDateTime v, const FormatSettings& s = settings());

// Picture formatting of numbers: 0 # . , E+ E- quoted literals and up to three ;-separated sections
// (positive;negative;zero), as the platform's FormatFloat: the value is read to 18 significant
// digits and rounded half away from zero to the picture's decimals; a value that rounds to zero
// takes the zero section without a sign; an empty picture or a value of 1E18 or more gives the
// general text.
QString formatFloat(const QString& picture, double v, const FormatSettings& s = settings());
// The general float text: up to 15 significant digits, no thousands separators, exponent when the
// number is too large or too small (FloatToStr).
QString floatToStr(double v, const FormatSettings& s = settings());
// Currency text: up to four decimals (CurrToStr).
QString currToStr(double v, const FormatSettings& s = settings());
// The same from the fixed-point value in ten-thousandths (a Currency variant's storage).
QString currToStrScaled(qint64 tenThousandths, const FormatSettings& s = settings());

// Reading back under the settings; the try forms never raise.
bool tryStrToFloat(const QString& text, double& out, const FormatSettings& s = settings());
double strToFloat(const QString& text,
                  const FormatSettings& s = settings());  // raises "'x' is not a valid floating point value"
bool tryStrToInt(const QString& text, int& out);
int strToInt(const QString& text);  // raises "'x' is not a valid integer value"
bool tryStrToInt64(const QString& text, qint64& out);
bool tryStrToDate(const QString& text, dt::TDateTime& out, const FormatSettings& s = settings());
dt::TDateTime strToDate(const QString& text,
                        const FormatSettings& s = settings());  // raises "'x' is not a valid date"
bool tryStrToDateTime(const QString& text, dt::TDateTime& out, const FormatSettings& s = settings());
dt::TDateTime strToDateTime(
    const QString& text, const FormatSettings& s = settings());  // raises "'x' is not a valid date and time"
bool tryStrToTime(const QString& text, dt::TDateTime& out, const FormatSettings& s = settings());
dt::TDateTime strToTime(const QString& text,
                        const FormatSettings& s = settings());  // raises "'x' is not a valid time"
double strToFloatDef(const QString& text, double fallback, const FormatSettings& s = settings());
int strToIntDef(const QString& text, int fallback);
dt::TDateTime strToDateDef(const QString& text, dt::TDateTime fallback, const FormatSettings& s = settings());

// A Qt date/time pattern ("dd/MM/yyyy HH:mm") as the platform's picture ("dd/mm/yyyy hh:nn").
QString pictureFromQtPattern(const QString& qtPattern);

}  // namespace veltra::fmt
