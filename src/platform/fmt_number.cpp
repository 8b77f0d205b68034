// Number texts: picture formatting (FormatFloat), the general float text and currency text.
#include "platform/fmt.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace veltra::fmt {

namespace {

// A decimal reading of a number: value = 0.d1d2d3... x 10^exponent; no digits means zero.
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;

    bool isZero() const { return digits.empty(); }

    void trimZeros() {
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        if (digits.empty()) exponent = 0;
    }

    // Keeps the first 'keep' digits, rounding half away from zero as the platform does.
    void roundToDigits(int keep) {
        if (keep < 0) {
            digits.clear();
            exponent = 0;
            return;
        }
        if (int(digits.size()) <= keep) return;
        const bool up = digits[size_t(keep)] >= '5';
        digits.resize(size_t(keep));
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[size_t(i)] == '9') digits[size_t(i--)] = '0';
            if (i < 0) {
                digits.insert(digits.begin(), '1');
                ++exponent;
            } else {
                ++digits[size_t(i)];
            }
        }
        trimZeros();
    }

    void roundToDecimals(int decimals) { roundToDigits(exponent + decimals); }
};

// The exact binary value read to 'precision' significant digits.
Decimal toDecimal(double v, int precision) {
    Decimal d;
    d.negative = std::signbit(v);
    if (v == 0) return d;
    char buf[64];
    const auto r =
        std::to_chars(buf, buf + sizeof buf - 1, std::fabs(v), std::chars_format::scientific, precision - 1);
    *r.ptr = '\0';
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') d.digits += *p;
    d.exponent = (*p == 'e' ? std::atoi(p + 1) : 0) + 1;
    d.trimZeros();
    return d;
}

QString specialText(double v) {
    if (std::isnan(v)) return QStringLiteral("NAN");
    return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

QString generalText(double v, int precision, const FormatSettings& s) {
    if (!std::isfinite(v)) return specialText(v);
    // whole numbers that fit the precision read as plain integers
    if (precision >= 15 && std::fabs(v) < 1e15 && v == std::trunc(v)) return QString::number(qint64(v));
    Decimal d = toDecimal(v, precision);
    if (d.isZero()) return QStringLiteral("0");
    QString out = d.negative ? QStringLiteral("-") : QString();
    const QString digits = QString::fromLatin1(d.digits.c_str());
    if (d.exponent > precision || d.exponent < -3) {
        out += digits[0];
        if (digits.size() > 1) out += s.decimalSeparator + digits.mid(1);
        const int e = d.exponent - 1;
        out += 'E';
        if (e < 0) out += '-';
        out += QString::number(std::abs(e));
        return out;
    }
    if (d.exponent <= 0) {
        out += '0';
        out += s.decimalSeparator;
        out += QString(-d.exponent, '0') + digits;
        return out;
    }
    if (digits.size() <= d.exponent) return out + digits + QString(d.exponent - digits.size(), '0');
    return out + digits.left(d.exponent) + s.decimalSeparator + digits.mid(d.exponent);
}

// One ;-separated section of a number picture, as the platform scans it.
struct Section {
    QString text;
    int digitCount = 0;      // placeholders 0 and # of the mantissa
    int decimalIndex = -1;   // placeholders before the decimal point
    int firstDigit = 32767;  // index of the first 0 placeholder
    int lastDigit = 0;       // index after the last 0 placeholder
    bool thousands = false;
    bool scientific = false;

    explicit Section(const QString& t) : text(t) {
        QChar quote;
        for (qsizetype i = 0; i < t.size(); ++i) {
            const QChar c = t[i];
            if (!quote.isNull()) {
                if (c == quote) quote = QChar();
                continue;
            }
            switch (c.unicode()) {
                case '"':
                case '\'':
                    quote = c;
                    break;
                case '#':
                    ++digitCount;
                    break;
                case '0':
                    if (digitCount < firstDigit) firstDigit = digitCount;
                    ++digitCount;
                    lastDigit = digitCount;
                    break;
                case '.':
                    if (decimalIndex < 0) decimalIndex = digitCount;
                    break;
                case ',':
                    thousands = true;
                    break;
                case 'e':
                case 'E':
                    if (i + 1 < t.size() && (t[i + 1] == '+' || t[i + 1] == '-') && !scientific) {
                        scientific = true;
                        i += 1;
                        while (i + 1 < t.size() && t[i + 1] == '0') ++i;  // exponent digits
                    }
                    break;
                default:
                    break;
            }
        }
        if (decimalIndex < 0) decimalIndex = digitCount;
    }
};

QStringList splitSections(const QString& picture) {
    QStringList sections;
    QString cur;
    QChar quote;
    for (QChar c : picture) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            sections << cur;
            cur.clear();
            if (sections.size() == 3) break;
            continue;
        }
        cur += c;
    }
    if (sections.size() < 3) sections << cur;
    return sections;
}

QString sectionAt(const QStringList& sections, int index, int* used) {
    if (index < sections.size() && !sections[index].isEmpty()) {
        *used = index;
        return sections[index];
    }
    *used = 0;
    return sections.value(0);
}

class NumberWriter {
  public:
    NumberWriter(const Section& sec, const Decimal& d, const FormatSettings& s, int shownExponent)
        : sec_(sec), d_(d), s_(s), shownExponent_(shownExponent) {}

    QString run() {
        const QString& t = sec_.text;
        QChar quote;
        int placeholder = 0;
        for (qsizetype i = 0; i < t.size(); ++i) {
            const QChar c = t[i];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                else
                    out_ += c;
                continue;
            }
            switch (c.unicode()) {
                case '"':
                case '\'':
                    quote = c;
                    break;
                case '#':
                case '0':
                    putDigit(placeholder++);
                    break;
                case '.':
                case ',':
                    break;  // the separators come with the digits
                case 'e':
                case 'E':
                    if (sec_.scientific && !exponentDone_ && i + 1 < t.size() &&
                        (t[i + 1] == '+' || t[i + 1] == '-')) {
                        const bool always = t[i + 1] == '+';
                        int digits = 0;
                        i += 1;
                        while (i + 1 < t.size() && t[i + 1] == '0') {
                            ++digits;
                            ++i;
                        }
                        out_ += c;
                        if (shownExponent_ < 0)
                            out_ += '-';
                        else if (always)
                            out_ += '+';
                        out_ +=
                            QString::number(std::abs(shownExponent_)).rightJustified(qMin(digits, 4), '0');
                        exponentDone_ = true;
                    } else {
                        out_ += c;
                    }
                    break;
                default:
                    out_ += c;
                    break;
            }
        }
        return out_;
    }

  private:
    // The digit of the value at 10^q, or nothing when the value has no digit there.
    QChar digitAt(int q) const {
        if (d_.isZero()) return QChar();
        const int idx = d_.exponent - 1 - q;
        const int len = int(d_.digits.size());
        if (q >= 0) {
            if (q >= d_.exponent) return QChar();
            return idx < len ? QChar(d_.digits[size_t(idx)]) : QChar('0');
        }
        if (idx >= len) return QChar();
        return idx >= 0 ? QChar(d_.digits[size_t(idx)]) : QChar('0');
    }

    void putInteger(int q, QChar digit) {
        out_ += digit;
        if (sec_.thousands && q > 0 && q % 3 == 0 && !s_.thousandSeparator.isNull())
            out_ += s_.thousandSeparator;
    }

    void putDigit(int i) {
        if (i < sec_.decimalIndex) {
            if (i == 0) {
                // integer digits beyond the placeholders go in front of the first one
                for (int q = d_.exponent - 1; q >= sec_.decimalIndex; --q) putInteger(q, digitAt(q));
            }
            const int q = sec_.decimalIndex - 1 - i;
            const QChar digit = digitAt(q);
            if (!digit.isNull())
                putInteger(q, digit);
            else if (i >= sec_.firstDigit)
                putInteger(q, '0');
            return;
        }
        if (i == 0 && sec_.decimalIndex == 0) {
            for (int q = d_.exponent - 1; q >= 0; --q) putInteger(q, digitAt(q));
        }
        const int q = sec_.decimalIndex - 1 - i;  // negative: a decimal position
        QChar digit = digitAt(q);
        if (digit.isNull() && i < sec_.lastDigit) digit = '0';
        if (digit.isNull()) return;
        if (!pointDone_) {
            out_ += s_.decimalSeparator;
            pointDone_ = true;
        }
        out_ += digit;
    }

    const Section& sec_;
    const Decimal& d_;
    const FormatSettings& s_;
    int shownExponent_;
    bool pointDone_ = false;
    bool exponentDone_ = false;
    QString out_;
};

}  // namespace

QString formatFloat(const QString& picture, double v, const FormatSettings& s) {
    if (picture.isEmpty()) return generalText(v, 15, s);
    if (!std::isfinite(v)) return specialText(v);
    const QStringList sections = splitSections(picture);
    int used = 0;
    QString text = sectionAt(sections, v > 0 ? 0 : v < 0 ? 1 : 2, &used);
    auto read = [&](const Section& sec, Decimal& d, int& shown) {
        // 18 significant digits as the platform reads an extended value, then its rounding.
        d = toDecimal(v, 18);
        shown = 0;
        if (sec.scientific) {
            d.roundToDigits(sec.digitCount);
            if (!d.isZero()) {
                shown = d.exponent - sec.decimalIndex;
                d.exponent = sec.decimalIndex;
            }
        } else {
            d.roundToDecimals(sec.digitCount - sec.decimalIndex);
        }
    };
    Section sec(text);
    Decimal d;
    int shown = 0;
    read(sec, d, shown);
    if (!sec.scientific && d.exponent > 18) return generalText(v, 15, s);
    if (d.isZero() && v != 0) {
        // a value that rounds to zero takes the zero section and loses its sign
        text = sectionAt(sections, 2, &used);
        sec = Section(text);
        read(sec, d, shown);
        d.digits.clear();
        d.exponent = 0;
        shown = 0;
    }
    QString out = NumberWriter(sec, d, s, shown).run();
    if (v < 0 && used == 0 && !d.isZero()) out.prepend('-');
    return out;
}

QString floatToStr(double v, const FormatSettings& s) {
    return generalText(v, 15, s);
}

QString currToStrScaled(qint64 tenThousandths, const FormatSettings& s) {
    const bool negative = tenThousandths < 0;
    const quint64 a = negative ? quint64(0) - quint64(tenThousandths) : quint64(tenThousandths);
    QString out = negative ? QStringLiteral("-") : QString();
    out += QString::number(a / 10000);
    QString frac = QString::number(a % 10000).rightJustified(4, '0');
    while (frac.endsWith('0')) frac.chop(1);
    if (!frac.isEmpty()) out += s.decimalSeparator + frac;
    return out;
}

QString currToStr(double v, const FormatSettings& s) {
    // The platform stores currency in ten-thousandths, rounding half to even.
    return currToStrScaled(qint64(std::nearbyint(v * 10000.0)), s);
}

}  // namespace veltra::fmt
