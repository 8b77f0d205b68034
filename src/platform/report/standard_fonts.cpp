/*
 * Turns Unicode text into one-byte WinAnsi codes and measures those bytes in thousandths of the
 * font size. winAnsiChar decides the byte for one code unit; appendWinAnsi, toWinAnsi and
 * fitsWinAnsi build on it, and winAnsiWidth looks the resulting bytes up in a width table that
 * starts at code 32. textWidth chains conversion and measuring. Apart from the constant tables
 * nothing is kept between calls, so they may come in any order.
 */
#include "platform/report/standard_fonts.h"

namespace veltra::report {

namespace {

// Widths of WinAnsi codes 32 to 255; the codes WinAnsi leaves unassigned are 0 and never drawn.
constexpr short kHelvetica[224] = {
    278, 278, 355, 556, 556, 889,  667,  191,  333, 333, 389,  584, 278, 333,  278,  278, 556, 556, 556,
    556, 556, 556, 556, 556, 556,  556,  278,  278, 584, 584,  584, 556, 1015, 667,  667, 722, 722, 667,
    611, 778, 722, 278, 500, 667,  556,  833,  722, 778, 667,  778, 722, 667,  611,  722, 667, 944, 667,
    667, 611, 278, 278, 278, 469,  556,  333,  556, 556, 500,  556, 556, 278,  556,  556, 222, 222, 500,
    222, 833, 556, 556, 556, 556,  333,  500,  278, 556, 500,  722, 500, 500,  500,  334, 260, 334, 584,
    0,   556, 0,   222, 556, 333,  1000, 556,  556, 333, 1000, 667, 333, 1000, 0,    611, 0,   0,   222,
    222, 333, 333, 350, 556, 1000, 333,  1000, 500, 333, 944,  0,   500, 667,  278,  333, 556, 556, 556,
    556, 260, 556, 333, 737, 370,  556,  584,  333, 737, 333,  400, 584, 333,  333,  333, 578, 537, 278,
    333, 333, 365, 556, 834, 834,  834,  611,  667, 667, 667,  667, 667, 667,  1000, 722, 667, 667, 667,
    667, 278, 278, 278, 278, 722,  722,  778,  778, 778, 778,  778, 584, 778,  722,  722, 722, 722, 667,
    667, 611, 556, 556, 556, 556,  556,  556,  889, 500, 556,  556, 556, 556,  278,  278, 278, 278, 556,
    556, 556, 556, 556, 556, 556,  584,  611,  556, 556, 556,  556, 500, 556,  500};

// Indexed like kHelvetica, by code minus 32; winAnsiWidth swaps one table for the other, so both
// must keep the same 224 positions.
constexpr short kHelveticaBold[224] = {
    278, 333, 474, 556, 556, 889,  722,  238,  333, 333, 389,  584, 278, 333,  278,  278, 556, 556, 556,
    556, 556, 556, 556, 556, 556,  556,  333,  333, 584, 584,  584, 611, 975,  722,  722, 722, 722, 667,
    611, 778, 722, 278, 556, 722,  611,  833,  722, 778, 667,  778, 722, 667,  611,  722, 667, 944, 667,
    667, 611, 333, 278, 333, 584,  556,  333,  556, 611, 556,  611, 556, 333,  611,  611, 278, 278, 556,
    278, 889, 611, 611, 611, 611,  389,  556,  333, 611, 556,  778, 556, 556,  500,  389, 280, 389, 584,
    0,   556, 0,   278, 556, 500,  1000, 556,  556, 333, 1000, 667, 333, 1000, 0,    611, 0,   0,   278,
    278, 500, 500, 350, 556, 1000, 333,  1000, 556, 333, 944,  0,   500, 667,  278,  333, 556, 556, 556,
    556, 280, 556, 333, 737, 370,  556,  584,  333, 737, 333,  400, 584, 333,  333,  333, 611, 556, 278,
    333, 333, 365, 556, 834, 834,  834,  611,  722, 722, 722,  722, 722, 722,  1000, 722, 667, 667, 667,
    667, 278, 278, 278, 278, 722,  722,  778,  778, 778, 778,  778, 584, 778,  722,  722, 722, 722, 667,
    667, 611, 556, 556, 556, 556,  556,  556,  889, 556, 556,  556, 556, 556,  278,  278, 278, 278, 611,
    611, 611, 611, 611, 611, 611,  584,  611,  611, 611, 611,  611, 556, 611,  556};

// Unicode of WinAnsi codes 128 to 159 (0: unassigned); the rest of WinAnsi is Latin-1.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

// Printable ASCII and 160 to 255 keep their number, and the remaining code units are searched in
// kHigh: the euro sign U+20AC is entry 0 and gives byte 128, the en dash U+2013 is entry 22 and
// gives 150. Code 127 and surrogate halves end as '?'.
char winAnsiChar(char16_t u) {
    if (u >= 32 && u < 127) return char(u);
    if (u >= 160 && u <= 255) return char(u);
    if (u == u'\t' || u == u'\n' || u == u'\r') return ' ';
    // The zero entries are skipped because U+0000 would otherwise match entry 1 and come out as
    // the unassigned byte 129.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] != 0 && kHigh[i] == u) return char(128 + i);
    return '?';
}

bool fitsWinAnsi(QStringView text) {
    // A '?' from winAnsiChar means a missing character only if the text did not have a question
    // mark there itself. Empty text fits.
    for (const QChar c : text)
        if (winAnsiChar(c.unicode()) == '?' && c != QLatin1Char('?')) return false;
    return true;
}

QString fromWinAnsi(QByteArrayView text) {
    QString out;
    out.reserve(text.size());
    for (const char ch : text) {
        // char may be signed, and a byte such as 0x80 would then be negative and miss the range
        // test. Unassigned codes keep their number: 129 becomes U+0081.
        const auto b = static_cast<unsigned char>(ch);
        out += (b >= 128 && b < 160 && kHigh[b - 128] != 0) ? QChar(kHigh[b - 128]) : QChar(b);
    }
    return out;
}

const char* standardFontName(StandardFont font) {
    return font == StandardFont::HelveticaBold ? "Helvetica-Bold" : "Helvetica";
}

void appendWinAnsi(QByteArray& out, QStringView text) {
    const qsizetype start = out.size();
    // One byte per code unit is the upper bound, since a surrogate pair shrinks to one. With "a",
    // an emoji and "b", 4 bytes are added, 3 are written ("a?b") and the final truncate drops the
    // last. The write pointer is taken after the resize, which may move the buffer.
    out.resize(start + text.size());
    char* p = out.data() + start;
    const char16_t* u = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c >= 32 && c < 127) {
            *p++ = char(c);
            continue;
        }
        // a character beyond the 16-bit plane is one '?', not two
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(u[i + 1])) ++i;
        *p++ = winAnsiChar(c);
    }
    out.truncate(p - out.constData());
}

QByteArray toWinAnsi(QStringView text) {
    QByteArray out;
    appendWinAnsi(out, text);
    return out;
}

int winAnsiWidth(QByteArrayView text, StandardFont font) {
    const short* widths = font == StandardFont::HelveticaBold ? kHelveticaBold : kHelvetica;
    int w = 0;
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Codes under 32 have no table entry and add nothing; without the test the index would be
        // negative. "Hi" gives 722 + 222 = 944 in Helvetica and 722 + 278 = 1000 in bold.
        if (c >= 32) w += widths[c - 32];
    }
    return w;
}

double textWidth(const QString& text, StandardFont font, double size) {
    // Measures the converted bytes, so a character that will be drawn as '?' counts with the width
    // of '?'. "Hi" in Helvetica at 10 points is 944 * 10 / 1000 = 9.44 points.
    return winAnsiWidth(toWinAnsi(text), font) * size / 1000.0;
}

}  // namespace veltra::report
