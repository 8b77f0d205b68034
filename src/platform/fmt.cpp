// The process-wide format settings and how they are read from the system locale.
#include "platform/fmt.h"

#include <QLocale>
#include <QRegularExpression>

namespace veltra::fmt {

namespace {

FormatSettings& current() {
    static FormatSettings s = systemSettings();
    return s;
}

QChar firstSeparator(const QString& picture, QChar fallback) {
    bool quoted = false;
    QChar quote;
    for (QChar c : picture) {
        if (quoted) {
            if (c == quote) quoted = false;
            continue;
        }
        if (c == '\'' || c == '"') {
            quoted = true;
            quote = c;
            continue;
        }
        if (!c.isLetterOrNumber() && c != ' ') return c;
    }
    return fallback;
}

void fillNames(FormatSettings& s, const QLocale& loc) {
    s.shortMonthNames.clear();
    s.longMonthNames.clear();
    s.shortDayNames.clear();
    s.longDayNames.clear();
    for (int m = 1; m <= 12; ++m) {
        s.shortMonthNames << loc.monthName(m, QLocale::ShortFormat);
        s.longMonthNames << loc.monthName(m, QLocale::LongFormat);
    }
    // Qt counts Monday = 1 .. Sunday = 7; the platform's lists start on Sunday.
    for (int i = 0; i < 7; ++i) {
        const int qtDay = i == 0 ? 7 : i;
        s.shortDayNames << loc.dayName(qtDay, QLocale::ShortFormat);
        s.longDayNames << loc.dayName(qtDay, QLocale::LongFormat);
    }
}

}  // namespace

QString pictureFromQtPattern(const QString& qtPattern) {
    QString out;
    for (qsizetype i = 0; i < qtPattern.size(); ++i) {
        const QChar c = qtPattern[i];
        if (c == '\'') {
            // Qt quotes literals with single quotes, '' being a quote itself.
            const qsizetype end = qtPattern.indexOf('\'', i + 1);
            if (end == i + 1) {
                out += QStringLiteral("\"'\"");
                i = end;
                continue;
            }
            const qsizetype stop = end < 0 ? qtPattern.size() : end;
            out += '"' + qtPattern.mid(i + 1, stop - i - 1) + '"';
            i = stop;
            continue;
        }
        if (c == 'M') {
            out += 'm';
        } else if (c == 'm') {
            out += 'n';
        } else if (c == 'H') {
            out += 'h';
        } else if ((c == 'A' || c == 'a') && i + 1 < qtPattern.size() &&
                   (qtPattern[i + 1] == 'P' || qtPattern[i + 1] == 'p')) {
            out += QStringLiteral("ampm");
            ++i;
        } else if (c == 't') {
            // time zone names have no place in a picture without time zones
            while (out.endsWith(' ')) out.chop(1);
        } else {
            out += c;
        }
    }
    // a time zone written in brackets leaves empty brackets behind
    out.replace(QStringLiteral("()"), QString());
    return out.trimmed();
}

const FormatSettings& settings() {
    return current();
}

void setSettings(const FormatSettings& s) {
    current() = s;
}

FormatSettings systemSettings() {
    return settingsFromLocale(QLocale::system());
}

FormatSettings settingsFromLocale(const QLocale& loc) {
    FormatSettings s;
    if (loc.language() == QLocale::C) {
        // No locale configured: the suite's home settings with neutral separators.
        fillNames(s, QLocale(QLocale::Spanish, QLocale::Spain));
        return s;
    }
    fillNames(s, loc);
    s.shortDateFormat = pictureFromQtPattern(loc.dateFormat(QLocale::ShortFormat));
    // Many locales write short dates with two-digit years; dates written and read back that way
    // lose their century (a birth date of 1970 would read as 2070), so the year keeps four digits.
    if (!s.shortDateFormat.contains(QLatin1String("yyy"), Qt::CaseInsensitive))
        s.shortDateFormat.replace(QRegularExpression(QStringLiteral("[yY]{1,2}")), QStringLiteral("yyyy"));
    s.longDateFormat = pictureFromQtPattern(loc.dateFormat(QLocale::LongFormat));
    s.shortTimeFormat = pictureFromQtPattern(loc.timeFormat(QLocale::ShortFormat));
    s.longTimeFormat = pictureFromQtPattern(loc.timeFormat(QLocale::LongFormat));
    s.dateSeparator = firstSeparator(s.shortDateFormat, '/');
    s.timeSeparator = firstSeparator(s.longTimeFormat, ':');
    const QString decimal = loc.decimalPoint();
    const QString group = loc.groupSeparator();
    if (decimal.size() == 1) s.decimalSeparator = decimal[0];
    if (group.size() == 1) s.thousandSeparator = group[0];
    if (!loc.amText().isEmpty()) s.timeAMString = loc.amText();
    if (!loc.pmText().isEmpty()) s.timePMString = loc.pmText();
    return s;
}

}  // namespace veltra::fmt
