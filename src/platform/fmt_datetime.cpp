// Picture formatting of date-times (FormatDateTime and the texts built on it).
#include "platform/fmt.h"

#include <QLocale>

namespace veltra::fmt {

namespace {

QString number(int n, int digits) {
    return QString::number(n).rightJustified(digits, '0');
}

// Names of the suite's home locale, for settings built by hand without their name lists.
const FormatSettings& homeNames() {
    static const FormatSettings s = [] {
        FormatSettings h;
        const QLocale es(QLocale::Spanish, QLocale::Spain);
        for (int m = 1; m <= 12; ++m) {
            h.shortMonthNames << es.monthName(m, QLocale::ShortFormat);
            h.longMonthNames << es.monthName(m, QLocale::LongFormat);
        }
        for (int i = 0; i < 7; ++i) {
            h.shortDayNames << es.dayName(i == 0 ? 7 : i, QLocale::ShortFormat);
            h.longDayNames << es.dayName(i == 0 ? 7 : i, QLocale::LongFormat);
        }
        return h;
    }();
    return s;
}

QString nameAt(const QStringList& names, const QStringList& fallback, int index) {
    const QStringList& list = names.size() > index ? names : fallback;
    return index >= 0 && index < list.size() ? list[index] : QString();
}

bool startsWithNoCase(const QString& text, qsizetype at, const char* word) {
    return QStringView(text).mid(at).startsWith(QLatin1String(word), Qt::CaseInsensitive);
}

class DateTimeWriter {
  public:
    DateTimeWriter(dt::TDateTime v, const FormatSettings& s)
        : s_(s), date_(dt::decodeDate(v)), time_(dt::decodeTime(v)), dow_(dt::dayOfWeek(v)) {}

    QString run(const QString& picture) {
        append(picture.isEmpty() ? QStringLiteral("c") : picture, 0);
        return out_;
    }

  private:
    bool timeIsZero() const {
        return time_.hour == 0 && time_.minute == 0 && time_.second == 0 && time_.msec == 0;
    }

    // Whether the hour written at 'from' reads on a 12-hour clock: the first 'a' after it (outside
    // quotes, before another hour) decides.
    static bool uses12HourClock(const QString& f, qsizetype from) {
        QChar quote;
        for (qsizetype i = from; i < f.size(); ++i) {
            const QChar c = f[i];
            if (!quote.isNull()) {
                if (c == quote) quote = QChar();
                continue;
            }
            if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == 'h' || c == 'H') {
                return false;
            } else if (c == 'a' || c == 'A') {
                return startsWithNoCase(f, i, "am/pm") || startsWithNoCase(f, i, "a/p") ||
                       startsWithNoCase(f, i, "ampm");
            }
        }
        return false;
    }

    void append(const QString& f, int level) {
        // Nested pictures (c, t, ddddd) may not nest further: a picture naming itself ends there.
        if (level >= 2) return;
        QChar lastToken;
        qsizetype i = 0;
        while (i < f.size()) {
            const QChar starter = f[i];
            QChar token = starter.toUpper();
            if (token >= 'A' && token <= 'Z') {
                if (token == 'M' && lastToken == 'H') token = 'N';
                lastToken = token;
            }
            qsizetype count = 1;
            auto takeCount = [&] {
                count = 1;
                while (i + count < f.size() && f[i + count] == starter) ++count;
            };
            switch (token.unicode()) {
                case 'Y':
                    takeCount();
                    out_ += count <= 2 ? number(date_.year % 100, 2) : number(date_.year, 4);
                    break;
                case 'M':
                    takeCount();
                    if (count <= 2)
                        out_ += number(date_.month, int(count));
                    else if (count == 3)
                        out_ += nameAt(s_.shortMonthNames, homeNames().shortMonthNames, date_.month - 1);
                    else
                        out_ += nameAt(s_.longMonthNames, homeNames().longMonthNames, date_.month - 1);
                    break;
                case 'D':
                    takeCount();
                    if (count <= 2)
                        out_ += number(date_.day, int(count));
                    else if (count == 3)
                        out_ += nameAt(s_.shortDayNames, homeNames().shortDayNames, dow_ - 1);
                    else if (count == 4)
                        out_ += nameAt(s_.longDayNames, homeNames().longDayNames, dow_ - 1);
                    else if (count == 5)
                        append(s_.shortDateFormat, level + 1);
                    else
                        append(s_.longDateFormat, level + 1);
                    break;
                case 'H': {
                    takeCount();
                    int h = time_.hour;
                    if (uses12HourClock(f, i + count)) {
                        if (h == 0)
                            h = 12;
                        else if (h > 12)
                            h -= 12;
                    }
                    out_ += number(h, count > 2 ? 2 : int(count));
                    break;
                }
                case 'N':
                    takeCount();
                    out_ += number(time_.minute, count > 2 ? 2 : int(count));
                    break;
                case 'S':
                    takeCount();
                    out_ += number(time_.second, count > 2 ? 2 : int(count));
                    break;
                case 'Z':
                    takeCount();
                    out_ += number(time_.msec, count > 3 ? 3 : int(count));
                    break;
                case 'T':
                    takeCount();
                    append(count == 1 ? s_.shortTimeFormat : s_.longTimeFormat, level + 1);
                    break;
                case 'C':
                    takeCount();
                    append(s_.shortDateFormat, level + 1);
                    if (!timeIsZero()) {
                        out_ += ' ';
                        append(s_.longTimeFormat, level + 1);
                    }
                    break;
                case 'A': {
                    const bool pm = time_.hour >= 12;
                    if (startsWithNoCase(f, i, "am/pm")) {
                        out_ += f.mid(i + (pm ? 3 : 0), 2);
                        count = 5;
                    } else if (startsWithNoCase(f, i, "a/p")) {
                        out_ += f.mid(i + (pm ? 2 : 0), 1);
                        count = 3;
                    } else if (startsWithNoCase(f, i, "ampm")) {
                        out_ += pm ? s_.timePMString : s_.timeAMString;
                        count = 4;
                    } else if (startsWithNoCase(f, i, "aaaa")) {
                        out_ += nameAt(s_.longDayNames, homeNames().longDayNames, dow_ - 1);
                        count = 4;
                    } else if (startsWithNoCase(f, i, "aaa")) {
                        out_ += nameAt(s_.shortDayNames, homeNames().shortDayNames, dow_ - 1);
                        count = 3;
                    } else {
                        out_ += starter;
                    }
                    break;
                }
                case '/':
                    out_ += s_.dateSeparator;
                    break;
                case ':':
                    out_ += s_.timeSeparator;
                    break;
                case '\'':
                case '"': {
                    const qsizetype end = f.indexOf(starter, i + 1);
                    const qsizetype stop = end < 0 ? f.size() : end;
                    out_ += f.mid(i + 1, stop - i - 1);
                    count = stop - i + (end < 0 ? 0 : 1);
                    break;
                }
                default:
                    out_ += starter;
                    break;
            }
            i += count;
        }
    }

    const FormatSettings& s_;
    dt::DateParts date_;
    dt::TimeParts time_;
    int dow_;
    QString out_;
};

}  // namespace

QString formatDateTime(const QString& picture, dt::TDateTime v, const FormatSettings& s) {
    return DateTimeWriter(v, s).run(picture);
}

QString dateTimeToStr(dt::TDateTime v, const FormatSettings& s) {
    return formatDateTime(QStringLiteral("c"), v, s);
}

QString dateToStr(dt::TDateTime v, const FormatSettings& s) {
    return formatDateTime(s.shortDateFormat, v, s);
}

QString timeToStr(dt::TDateTime v, const FormatSettings& s) {
    return formatDateTime(s.longTimeFormat, v, s);
}

}  // namespace veltra::fmt
