#include "platform/report/simple_pdf.h"

#include "platform/error.h"

#include <QFile>
#include <charconv>
#include <cstdio>
#include <cmath>

namespace veltra::report {

namespace {

// Two decimals are a hundredth of a point, finer than any printer; trailing zeros are dropped.
void appendNumber(QByteArray& out, double v) {
    const long long hundredths = std::llround(v * 100);
    const long long whole = hundredths / 100;
    const int frac = int(std::llabs(hundredths % 100));
    if (hundredths < 0 && whole == 0) out += '-';
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, whole);
    out.append(buf, int(end - buf));
    if (frac != 0) {
        out += '.';
        out += char('0' + frac / 10);
        if (frac % 10 != 0) out += char('0' + frac % 10);
    }
}

void appendNumbers(QByteArray& out, std::initializer_list<double> values) {
    for (const double v : values) {
        appendNumber(out, v);
        out += ' ';
    }
}

void appendInt(QByteArray& out, qint64 v) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, int(end - buf));
}

// A PDF literal string of WinAnsi bytes.
void appendLiteral(QByteArray& out, const QByteArray& text) {
    out += '(';
    for (const char c : text) {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
    }
    out += ')';
}

// A PDF text string for the document information: UTF-16BE with its byte order mark, in hex.
void appendTextString(QByteArray& out, const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    out += "<FEFF";
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        for (int shift = 12; shift >= 0; shift -= 4) out += hex[(u >> shift) & 0xF];
    }
    out += '>';
}

const char* fontResource(StandardFont font) { return font == StandardFont::HelveticaBold ? "/F2 " : "/F1 "; }

}  // namespace

SimplePdf::SimplePdf(QSizeF pageSize) : size_(pageSize) {}

SimplePdf& SimplePdf::setTitle(const QString& title) {
    title_ = title;
    return *this;
}

SimplePdf& SimplePdf::setCreator(const QString& creator) {
    creator_ = creator;
    return *this;
}

SimplePdf& SimplePdf::newPage() {
    pages_.append(QByteArray());
    pages_.last().reserve(4096);
    // every page starts in black; a colour chosen before it carries over
    if (gray_ != 0) setGray(gray_);
    return *this;
}

QByteArray& SimplePdf::page() {
    if (pages_.isEmpty()) newPage();
    return pages_.last();
}

SimplePdf& SimplePdf::setFont(StandardFont font, double size) {
    font_ = font;
    fontSize_ = size;
    return *this;
}

SimplePdf& SimplePdf::setGray(double level) {
    gray_ = qBound(0.0, level, 1.0);
    QByteArray& out = page();
    appendNumber(out, gray_);
    out += " g ";
    appendNumber(out, gray_);
    out += " G\n";
    return *this;
}

SimplePdf& SimplePdf::drawText(double x, double baseline, const QString& text, Align align) {
    const QByteArray bytes = toWinAnsi(text);
    if (bytes.isEmpty()) return *this;
    if (align != Align::Left) {
        const double w = winAnsiWidth(bytes, font_) * fontSize_ / 1000.0;
        x -= align == Align::Right ? w : w / 2;
    }
    QByteArray& out = page();
    out += "BT ";
    out += fontResource(font_);
    appendNumber(out, fontSize_);
    out += " Tf ";
    appendNumbers(out, {x, size_.height() - baseline});
    out += "Td ";
    appendLiteral(out, bytes);
    out += " Tj ET\n";
    return *this;
}

SimplePdf& SimplePdf::drawLine(double x1, double y1, double x2, double y2, double width) {
    QByteArray& out = page();
    appendNumbers(out, {width});
    out += "w ";
    appendNumbers(out, {x1, size_.height() - y1});
    out += "m ";
    appendNumbers(out, {x2, size_.height() - y2});
    out += "l S\n";
    return *this;
}

SimplePdf& SimplePdf::fillRect(const QRectF& r) {
    QByteArray& out = page();
    appendNumbers(out, {r.left(), size_.height() - r.bottom(), r.width(), r.height()});
    out += "re f\n";
    return *this;
}

SimplePdf& SimplePdf::strokeRect(const QRectF& r, double width) {
    QByteArray& out = page();
    appendNumbers(out, {width});
    out += "w ";
    appendNumbers(out, {r.left(), size_.height() - r.bottom(), r.width(), r.height()});
    out += "re S\n";
    return *this;
}

QString SimplePdf::elided(const QString& text, double width) const {
    const double limit = width * 1000.0 / fontSize_;
    if (winAnsiWidth(toWinAnsi(text), font_) <= limit) return text;
    const double room = limit - winAnsiWidth(QByteArrayLiteral("..."), font_);
    double used = 0;
    qsizetype n = 0;
    while (n < text.size()) {
        const qsizetype units = text.at(n).isHighSurrogate() && n + 1 < text.size() ? 2 : 1;
        const int w = winAnsiWidth(toWinAnsi(QStringView(text).mid(n, units)), font_);
        if (used + w > room) break;
        used += w;
        n += units;
    }
    return n > 0 ? text.left(n).trimmed() + QStringLiteral("...") : QString();
}

QByteArray SimplePdf::toPdf() const {
    // objects: 1 catalog, 2 page tree, 3 and 4 the fonts, 5 information, then page and contents
    // for each page
    const int pages = qMax(1, pageCount());
    const int objects = 5 + 2 * pages;
    QList<qint64> offsets(objects + 1, 0);
    QByteArray out;
    qsizetype bytes = 1024;
    for (const QByteArray& p : pages_) bytes += p.size() + 200;
    out.reserve(bytes);
    out += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    const auto begin = [&](int number) {
        offsets[number] = out.size();
        appendInt(out, number);
        out += " 0 obj\n";
    };
    const auto pageObject = [](int index) { return 6 + 2 * index; };

    begin(1);
    out += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    begin(2);
    out += "<< /Type /Pages /Count ";
    appendInt(out, pages);
    out += " /Kids [";
    for (int i = 0; i < pages; ++i) {
        appendInt(out, pageObject(i));
        out += " 0 R ";
    }
    out += "] >>\nendobj\n";
    for (const StandardFont f : {StandardFont::Helvetica, StandardFont::HelveticaBold}) {
        begin(f == StandardFont::Helvetica ? 3 : 4);
        out += "<< /Type /Font /Subtype /Type1 /BaseFont /";
        out += standardFontName(f);
        out += " /Encoding /WinAnsiEncoding >>\nendobj\n";
    }
    begin(5);
    out += "<< /Producer ";
    appendTextString(out, QStringLiteral("Veltra"));
    if (!title_.isEmpty()) {
        out += " /Title ";
        appendTextString(out, title_);
    }
    if (!creator_.isEmpty()) {
        out += " /Creator ";
        appendTextString(out, creator_);
    }
    out += " >>\nendobj\n";
    for (int i = 0; i < pages; ++i) {
        const QByteArray content = i < pageCount() ? pages_[i] : QByteArray();
        begin(pageObject(i));
        out += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
        appendNumbers(out, {size_.width(), size_.height()});
        out += "] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents ";
        appendInt(out, pageObject(i) + 1);
        out += " 0 R >>\nendobj\n";
        begin(pageObject(i) + 1);
        out += "<< /Length ";
        appendInt(out, content.size());
        out += " >>\nstream\n";
        out += content;
        out += "\nendstream\nendobj\n";
    }

    const qint64 xref = out.size();
    out += "xref\n0 ";
    appendInt(out, objects + 1);
    out += "\n0000000000 65535 f \n";
    for (int n = 1; n <= objects; ++n) {
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(offsets[n]));
        out.append(entry, 20);
    }
    out += "trailer\n<< /Size ";
    appendInt(out, objects + 1);
    out += " /Root 1 0 R /Info 5 0 R >>\nstartxref\n";
    appendInt(out, xref);
    out += "\n%%EOF\n";
    return out;
}

void SimplePdf::save(const QString& path) const {
    // Written in place, without QSaveFile's sync to disk: a run writes thousands of these and
    // the sync cost more than drawing them; a file left half written is removed.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw Error("No fue posible escribir el archivo " + path);
    const QByteArray bytes = toPdf();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.close();
        file.remove();
        throw Error("No fue posible escribir el archivo " + path);
    }
}

}  // namespace veltra::report
