// Reading numbers, dates and times back from text under the format settings, as the platform's
// StrToFloat, StrToInt, StrToDate, StrToTime and StrToDateTime do.
#include "platform/error.h"
#include "platform/fmt.h"

#include <charconv>
#include <limits>
#include <string>

namespace veltra::fmt {

namespace {

// Only the place of the year and the order of day and month matter here; the separator comes from
// the settings and is checked apart from the order.
enum class DateOrder { MDY, DMY, YMD };

// The first of d, m, y (or e) in the short date picture decides the order of the parts.
DateOrder dateOrder(const QString& picture) {
    for (QChar c : picture) {
        switch (c.toUpper().unicode()) {
            case 'E':
            case 'Y':
                return DateOrder::YMD;
            case 'M':
                return DateOrder::MDY;
            case 'D':
                return DateOrder::DMY;
            default:
                break;
        }
    }
    // A picture with none of these letters, an empty one included, reads month first.
    return DateOrder::MDY;
}

// A cursor over the text that the date and time readers share. Each read skips spaces first and
// moves past what it accepts; a failed read leaves the cursor on the first character that is not a
// space, so the caller can try something else there. Only ' ' counts as a blank, so a tab stops
// the reading.
class Scanner {
  public:
    explicit Scanner(const QString& t) : t_(t) {}

    bool atEnd() const { return pos_ >= t_.size(); }
    qsizetype pos() const { return pos_; }
    void setPos(qsizetype p) { pos_ = p; }

    void blanks() {
        while (pos_ < t_.size() && t_[pos_] == ' ') ++pos_;
    }

    // Gives the value and the number of characters read, leading zeros included, so that the
    // caller can tell the year "07" (length 2) from "0007" (length 4). Leading zeros don't use up
    // the four digits. In "20245" the 5 stays unread and fails whatever check comes next. On
    // false, n and length keep their values.
    bool number(int& n, int& length) {
        blanks();
        qsizetype i = pos_;
        int v = 0;
        // four digits at most, as the platform reads a date or time part
        while (i < t_.size() && t_[i] >= '0' && t_[i] <= '9' && v < 1000) {
            v = v * 10 + (t_[i].unicode() - '0');
            ++i;
        }
        if (i == pos_) return false;
        length = int(i - pos_);
        pos_ = i;
        n = v;
        return true;
    }

    bool ch(QChar c) {
        blanks();
        if (pos_ < t_.size() && t_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool word(const QString& w) {
        blanks();
        // Every text starts with an empty string, so without this test an empty AM text in the
        // settings would match any time and mark it as morning.
        if (w.isEmpty()) return false;
        if (QStringView(t_).mid(pos_).startsWith(w, Qt::CaseInsensitive)) {
            pos_ += w.size();
            return true;
        }
        return false;
    }

  private:
    // Held by reference: the text must outlive the scanner.
    const QString& t_;
    qsizetype pos_ = 0;
};

// Reads two or three parts and leaves the cursor after them without asking for the end of the
// text, since a time may follow; callers that want a date alone check atEnd() themselves.
bool scanDate(Scanner& sc, dt::TDateTime& out, const FormatSettings& s) {
    const DateOrder order = dateOrder(s.shortDateFormat);
    int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
    if (!(sc.number(n1, l1) && sc.ch(s.dateSeparator) && sc.number(n2, l2))) return false;
    int y = 0, m = 0, d = 0;
    // Once a second separator is read, a third number is required: with '/' as separator "1/2/"
    // fails, while "1/2/2024/" passes.
    if (sc.ch(s.dateSeparator)) {
        if (!sc.number(n3, l3)) return false;
        int yearLength = 0;
        switch (order) {
            case DateOrder::MDY:
                y = n3, yearLength = l3, m = n1, d = n2;
                break;
            case DateOrder::DMY:
                y = n3, yearLength = l3, m = n2, d = n1;
                break;
            case DateOrder::YMD:
                y = n1, yearLength = l1, m = n2, d = n3;
                break;
        }
        // The length decides, not the value: "0070" stays the year 70. With a current year of 2030
        // and a window of 50, base is 1980: 85 becomes 1985 and stays, 79 becomes 1979, falls
        // before base and moves to 2079. A window of 0 keeps the century of the current year.
        if (yearLength <= 2) {
            const int base = QDate::currentDate().year() - s.twoDigitYearCenturyWindow;
            y += base / 100 * 100;
            if (s.twoDigitYearCenturyWindow > 0 && y < base) y += 100;
        }
    } else {
        // Without a year the date falls in the current one, and a year-first picture reads the two
        // parts as month and day.
        y = QDate::currentDate().year();
        if (order == DateOrder::DMY)
            d = n1, m = n2;
        else
            m = n1, d = n2;
    }
    sc.ch(s.dateSeparator);  // a trailing separator is allowed
    sc.blanks();
    return dt::tryEncodeDate(y, m, d, out);
}

bool scanTime(Scanner& sc, dt::TDateTime& out, const FormatSettings& s) {
    // -1 means no AM/PM mark was read; otherwise this is the number of hours the mark adds.
    int base = -1;
    auto scanMeridiem = [&] {
        if (sc.word(s.timeAMString) || sc.word(QStringLiteral("AM")))
            base = 0;
        else if (sc.word(s.timePMString) || sc.word(QStringLiteral("PM")))
            base = 12;
    };
    // The mark may stand before or after the time. The settings' own texts are tried first, then
    // plain AM and PM, in any case.
    scanMeridiem();
    if (base >= 0) sc.blanks();
    int hour = 0, minute = 0, second = 0, msec = 0, len = 0;
    if (!sc.number(hour, len)) return false;
    // Minutes, seconds and milliseconds are optional, so "8" alone reads as eight o'clock, but a
    // separator must be followed by a number.
    if (sc.ch(s.timeSeparator)) {
        if (!sc.number(minute, len)) return false;
        if (sc.ch(s.timeSeparator)) {
            if (!sc.number(second, len)) return false;
            if (sc.ch(s.decimalSeparator) && !sc.number(msec, len)) return false;
        }
    }
    // Looked for only when none came first; a second mark stays unread and fails the callers'
    // atEnd() check.
    if (base < 0) scanMeridiem();
    if (base >= 0) {
        // With a mark the hour runs from 1 to 12, and 12 counts as 0 before the mark's hours are
        // added: 12 AM gives 0, 12 PM gives 12, 3 PM gives 15.
        if (hour == 0 || hour > 12) return false;
        if (hour == 12) hour = 0;
        hour += base;
    }
    sc.blanks();
    return dt::tryEncodeTime(hour, minute, second, msec, out);
}

QString quoted(const QString& text) {
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Val's reading of an integer: blanks, a sign, then decimal digits or $ / 0x / x and hex digits.
// Hex values take the full width and wrap, as the platform reads "$FFFFFFFF" as -1.
template <typename T>
bool readInteger(const QString& text, T& out) {
    using U = std::make_unsigned_t<T>;
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A sign or a hex prefix without digits is no number, and neither is an empty text.
    if (i >= text.size()) return false;
    U value = 0;
    // The negative range reaches one further than the positive, so "-2147483648" fits an int while
    // "2147483648" does not.
    const U limit = negative ? U(std::numeric_limits<T>::max()) + 1 : U(std::numeric_limits<T>::max());
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        // This refuses trailing blanks too; only leading ones are skipped.
        if (digit < 0) return false;
        if (hex) {
            // Tested before the shift, which would otherwise drop the top four bits: an int takes
            // eight significant hex digits and refuses "$100000000".
            if (value > (std::numeric_limits<U>::max() >> 4)) return false;
            value = U(value << 4) | U(digit);
        } else {
            // Tested before multiplying, so value never wraps. For an int at 214748364, a next
            // digit 7 passes, since (2147483647 - 7) / 10 is 214748364, and 8 gives 214748363 and
            // is refused.
            if (value > (limit - U(digit)) / 10) return false;
            value = value * 10 + U(digit);
        }
    }
    // Negated while unsigned, because the smallest value has no positive counterpart in T.
    out = negative ? T(U(0) - value) : T(value);
    return true;
}

}  // namespace

// Checks the text by hand while copying it into a plain form with '.' as decimal point, which
// std::from_chars reads whatever the locale. Thousands separators are not accepted. out changes
// only on success.
bool tryStrToFloat(const QString& text, double& out, const FormatSettings& s) {
    std::string ascii;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == ' ') ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ascii += char(text[i++].unicode());
    int mantissa = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') ascii += char(text[i++].unicode()), ++mantissa;
    if (i < n && text[i] == s.decimalSeparator) {
        ascii += '.';
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9') ascii += char(text[i++].unicode()), ++mantissa;
    }
    // Digits on either side of the separator are enough: ".5" and "5." pass, "." does not.
    if (mantissa == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ascii += 'e';
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ascii += char(text[i++].unicode());
        int exponent = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9') ascii += char(text[i++].unicode()), ++exponent;
        if (exponent == 0) return false;
    }
    while (i < n && text[i] == ' ') ++i;
    if (i != n) return false;
    const char* first = ascii.c_str();
    // std::from_chars takes a leading minus but no leading plus.
    if (*first == '+') ++first;
    double v = 0;
    const auto r = std::from_chars(first, ascii.c_str() + ascii.size(), v);
    // Also refuses numbers outside the range of a double, such as "1e999".
    if (r.ec != std::errc() || r.ptr != ascii.c_str() + ascii.size()) return false;
    out = v;
    return true;
}

double strToFloat(const QString& text, const FormatSettings& s) {
    double v = 0;
    if (!tryStrToFloat(text, v, s))
        throw EConvertError(quoted(text) + QStringLiteral(" is not a valid floating point value"));
    return v;
}

double strToFloatDef(const QString& text, double fallback, const FormatSettings& s) {
    double v = 0;
    return tryStrToFloat(text, v, s) ? v : fallback;
}

bool tryStrToInt(const QString& text, int& out) {
    return readInteger<int>(text, out);
}

int strToInt(const QString& text) {
    int v = 0;
    if (!tryStrToInt(text, v))
        throw EConvertError(quoted(text) + QStringLiteral(" is not a valid integer value"));
    return v;
}

int strToIntDef(const QString& text, int fallback) {
    int v = 0;
    return tryStrToInt(text, v) ? v : fallback;
}

bool tryStrToInt64(const QString& text, qint64& out) {
    return readInteger<qint64>(text, out);
}

bool tryStrToDate(const QString& text, dt::TDateTime& out, const FormatSettings& s) {
    Scanner sc(text);
    dt::TDateTime v = 0;
    // Anything left after the date fails, so a text with date and time is refused here.
    if (!scanDate(sc, v, s) || !sc.atEnd()) return false;
    out = v;
    return true;
}

dt::TDateTime strToDate(const QString& text, const FormatSettings& s) {
    dt::TDateTime v = 0;
    if (!tryStrToDate(text, v, s)) throw EConvertError(quoted(text) + QStringLiteral(" is not a valid date"));
    return v;
}

dt::TDateTime strToDateDef(const QString& text, dt::TDateTime fallback, const FormatSettings& s) {
    dt::TDateTime v = 0;
    return tryStrToDate(text, v, s) ? v : fallback;
}

bool tryStrToTime(const QString& text, dt::TDateTime& out, const FormatSettings& s) {
    Scanner sc(text);
    dt::TDateTime v = 0;
    if (!scanTime(sc, v, s) || !sc.atEnd()) return false;
    out = v;
    return true;
}

dt::TDateTime strToTime(const QString& text, const FormatSettings& s) {
    dt::TDateTime v = 0;
    if (!tryStrToTime(text, v, s)) throw EConvertError(quoted(text) + QStringLiteral(" is not a valid time"));
    return v;
}

bool tryStrToDateTime(const QString& text, dt::TDateTime& out, const FormatSettings& s) {
    Scanner sc(text);
    dt::TDateTime date = 0, time = 0;
    // No date at the start: the whole text is read again from its beginning as a time alone, which
    // gives a value with no day part.
    if (!scanDate(sc, date, s)) return tryStrToTime(text, out, s);
    // The time is optional, but whatever follows the date must be one, up to the end of the text.
    if (!sc.atEnd() && (!scanTime(sc, time, s) || !sc.atEnd())) return false;
    // In a negative date-time the fraction still counts forward from midnight, so it is taken away
    // from the day: day -1 at 06:00 is -1.25, not -0.75.
    out = date < 0 ? date - time : date + time;
    return true;
}

dt::TDateTime strToDateTime(const QString& text, const FormatSettings& s) {
    dt::TDateTime v = 0;
    if (!tryStrToDateTime(text, v, s))
        throw EConvertError(quoted(text) + QStringLiteral(" is not a valid date and time"));
    return v;
}

}  // namespace veltra::fmt
