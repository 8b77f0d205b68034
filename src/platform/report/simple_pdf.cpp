#include "platform/report/simple_pdf.h"

#include "platform/error.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/uio.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace veltra::report {

namespace {

// Two decimals are a hundredth of a point, finer than any printer; trailing zeros are dropped.
char* putNumber(char* p, double v) {
    const long long hundredths = std::llround(v * 100);
    const long long whole = hundredths / 100;
    const int frac = int(std::llabs(hundredths % 100));
    if (hundredths < 0 && whole == 0) *p++ = '-';
    p = std::to_chars(p, p + 24, whole).ptr;
    if (frac != 0) {
        *p++ = '.';
        *p++ = char('0' + frac / 10);
        if (frac % 10 != 0) *p++ = char('0' + frac % 10);
    }
    return p;
}

char* putNumbers(char* p, std::initializer_list<double> values) {
    for (const double v : values) {
        p = putNumber(p, v);
        *p++ = ' ';
    }
    return p;
}

template <std::size_t N>
char* put(char* p, const char (&text)[N]) {
    std::memcpy(p, text, N - 1);
    return p + N - 1;
}

// Room for n more bytes at the end of out, written through the pointer and closed with
// shrink(): one size change instead of an append per piece.
char* grow(QByteArray& out, qsizetype n) {
    const qsizetype at = out.size();
    out.resize(at + n);
    return out.data() + at;
}

void shrink(QByteArray& out, const char* end) {
    out.truncate(end - out.constData());
}

void appendNumbers(QByteArray& out, std::initializer_list<double> values) {
    char buf[128];
    out.append(buf, putNumbers(buf, values) - buf);
}

void appendInt(QByteArray& out, qint64 v) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, int(end - buf));
}

// A PDF literal string of WinAnsi bytes; needs room for twice the text and two.
char* putLiteral(char* p, QByteArrayView text) {
    *p++ = '(';
    for (const char c : text) {
        if (c == '(' || c == ')' || c == '\\') *p++ = '\\';
        *p++ = c;
    }
    *p++ = ')';
    return p;
}

bool isSpace(char c) {
    return c == ' ' || c == '\xA0';
}

// A PDF text string for the document information: UTF-16BE with its byte order mark, in hex.
void appendTextString(QByteArray& out, const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    const qsizetype start = out.size();
    out.resize(start + 6 + 4 * text.size());
    char* p = out.data() + start;
    p = put(p, "<FEFF");
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        for (int shift = 12; shift >= 0; shift -= 4) *p++ = hex[(u >> shift) & 0xF];
    }
    *p = '>';
}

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
    if (!deflated_.isEmpty()) deflated_.resize(pages_.size(), false);
    pages_.last().reserve(8192);
    lineWidth_ = -1;
    // every page starts in black; a colour chosen before it carries over
    if (gray_ != 0) setGray(gray_);
    return *this;
}

SimplePdf& SimplePdf::appendPages(const QList<QByteArray>& pages, bool deflated) {
    pages_ += pages;
    deflated_.resize(pages_.size(), deflated);
    lineWidth_ = -1;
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
    char buf[64];
    char* p = putNumber(buf, gray_);
    p = put(p, " g ");
    p = putNumber(p, gray_);
    p = put(p, " G\n");
    page().append(buf, p - buf);
    return *this;
}

SimplePdf& SimplePdf::drawText(double x, double baseline, const QString& text, Align align) {
    scratch_.truncate(0);
    appendWinAnsi(scratch_, text);
    return drawWinAnsi(x, baseline, scratch_, align);
}

SimplePdf& SimplePdf::drawElided(double x, double baseline, const QString& text, double width, Align align) {
    scratch_.truncate(0);
    appendWinAnsi(scratch_, text);
    elideScratch(width);
    return drawWinAnsi(x, baseline, scratch_, align);
}

SimplePdf& SimplePdf::drawElidedWinAnsi(double x, double baseline, QByteArrayView text, double width,
                                        Align align) {
    scratch_.truncate(0);
    scratch_.append(text.data(), text.size());
    elideScratch(width);
    return drawWinAnsi(x, baseline, scratch_, align);
}

void SimplePdf::elideScratch(double width) {
    const qsizetype n = elisionPoint(scratch_, width);
    if (n < 0) return;
    if (n == 0) {
        scratch_.truncate(0);
        return;
    }
    // the kept part loses its surrounding spaces, as the text form's trimmed() does
    qsizetype from = 0, to = n;
    while (from < to && isSpace(scratch_[from])) ++from;
    while (to > from && isSpace(scratch_[to - 1])) --to;
    scratch_.truncate(to);
    scratch_.remove(0, from);
    scratch_.append("...", 3);
}

SimplePdf& SimplePdf::drawWinAnsi(double x, double baseline, QByteArrayView bytes, Align align) {
    if (bytes.isEmpty()) return *this;
    if (align != Align::Left) {
        const double w = winAnsiWidth(bytes, font_) * fontSize_ / 1000.0;
        x -= align == Align::Right ? w : w / 2;
    }
    QByteArray& out = page();
    char* p = grow(out, 128 + 2 * bytes.size());
    p = put(p, "BT ");
    p = put(p, font_ == StandardFont::HelveticaBold ? "/F2 " : "/F1 ");
    p = putNumber(p, fontSize_);
    p = put(p, " Tf ");
    p = putNumbers(p, {x, size_.height() - baseline});
    p = put(p, "Td ");
    p = putLiteral(p, bytes);
    p = put(p, " Tj ET\n");
    shrink(out, p);
    return *this;
}

SimplePdf& SimplePdf::drawLine(double x1, double y1, double x2, double y2, double width) {
    QByteArray& out = page();
    char* p = grow(out, 160);
    // the width is stated only when it changes on the page: a table draws hundreds of rules
    if (width != lineWidth_) {
        p = putNumbers(p, {width});
        p = put(p, "w ");
        lineWidth_ = width;
    }
    p = putNumbers(p, {x1, size_.height() - y1});
    p = put(p, "m ");
    p = putNumbers(p, {x2, size_.height() - y2});
    p = put(p, "l S\n");
    shrink(out, p);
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
    char buf[160];
    char* p = buf;
    if (width != lineWidth_) {
        p = putNumbers(p, {width});
        p = put(p, "w ");
        lineWidth_ = width;
    }
    p = putNumbers(p, {r.left(), size_.height() - r.bottom(), r.width(), r.height()});
    p = put(p, "re S\n");
    out.append(buf, p - buf);
    return *this;
}

qsizetype SimplePdf::elisionPoint(QByteArrayView text, double width) const {
    const double limit = width * 1000.0 / fontSize_;
    if (winAnsiWidth(text, font_) <= limit) return -1;
    const double room = limit - winAnsiWidth("...", font_);
    double used = 0;
    qsizetype n = 0;
    while (n < text.size()) {
        const int w = winAnsiWidth(text.sliced(n, 1), font_);
        if (used + w > room) break;
        used += w;
        ++n;
    }
    return n;
}

double SimplePdf::textWidth(const QString& text) const {
    return winAnsiWidth(toWinAnsi(text), font_) * fontSize_ / 1000.0;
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

// The document as pieces in file order: the writer's own objects, and each page's content as it
// is kept (shared, not copied), so a document of thousands of pages is written without building
// it whole in memory first.
void SimplePdf::emitPieces(int pageCount, const std::function<qint64(int)>& sizeOf,
                           const std::function<void(const QByteArray&, int)>& sink) const {
    // objects: 1 catalog, 2 page tree, 3 and 4 the fonts, 5 information, then page and contents
    // for each page
    const int pages = qMax(1, pageCount);
    const int objects = 5 + 2 * pages;
    QList<qint64> offsets(objects + 1, 0);
    qint64 written = 0;
    QByteArray out;
    out.reserve(4096);
    // the text gathered in out goes as a piece of its own
    const auto flush = [&] {
        written += out.size();
        sink(out, -1);
        out = QByteArray();
        out.reserve(512);
    };
    out += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    const auto begin = [&](int number) {
        offsets[number] = written + out.size();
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
    QByteArray mediaBox;
    appendNumbers(mediaBox, {size_.width(), size_.height()});
    for (int i = 0; i < pages; ++i) {
        const qint64 length = i < pageCount ? sizeOf(i) : 0;
        begin(pageObject(i));
        out += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
        out += mediaBox;
        out += "] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents ";
        appendInt(out, pageObject(i) + 1);
        out += " 0 R >>\nendobj\n";
        begin(pageObject(i) + 1);
        out += "<< /Length ";
        appendInt(out, length);
        if (i < deflated_.size() && deflated_[i]) out += " /Filter /FlateDecode";
        out += " >>\nstream\n";
        flush();
        written += length;
        if (i < pageCount) sink(QByteArray(), i);
        out += "\nendstream\nendobj\n";
    }

    const qint64 xref = written + out.size();
    out += "xref\n0 ";
    appendInt(out, objects + 1);
    out += "\n0000000000 65535 f \n";
    for (int n = 1; n <= objects; ++n) {
        char entry[20] = {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0',
                          ' ', '0', '0', '0', '0', '0', ' ', 'n', ' ', '\n'};
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, offsets[n]).ptr;
        std::memcpy(entry + 10 - (end - digits), digits, end - digits);
        out.append(entry, 20);
    }
    out += "trailer\n<< /Size ";
    appendInt(out, objects + 1);
    out += " /Root 1 0 R /Info 5 0 R >>\nstartxref\n";
    appendInt(out, xref);
    out += "\n%%EOF\n";
    flush();
}

QList<QByteArray> SimplePdf::pieces() const {
    QList<QByteArray> pieces;
    pieces.reserve(2 * qMax(1, pageCount()) + 4);
    emitPieces(
        pageCount(), [this](int i) { return qint64(pages_[i].size()); },
        [&](const QByteArray& text, int page) { pieces << (page < 0 ? text : pages_[page]); });
    return pieces;
}

void SimplePdf::saveStreamed(const QString& path, const QList<qint64>& sizes,
                             const std::function<QByteArray(int)>& read, bool deflated) const {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error("No fue posible escribir el archivo " + path);
    SimplePdf layout(*this);
    layout.pages_.clear();
    layout.deflated_ = QList<bool>(sizes.size(), deflated);
    bool ok = true;
    layout.emitPieces(
        int(sizes.size()), [&](int i) { return sizes[i]; },
        [&](const QByteArray& text, int page) {
            if (!ok) return;
            const QByteArray bytes = page < 0 ? text : read(page);
            if (page >= 0 && bytes.size() != sizes[page]) ok = false;
            if (ok && f.write(bytes) != bytes.size()) ok = false;
        });
    if (!f.flush()) ok = false;
    f.close();
    if (!ok || f.error() != QFileDevice::NoError) {
        QFile::remove(path);
        throw Error("No fue posible escribir el archivo " + path);
    }
}

QByteArray SimplePdf::toPdf() const {
    const QList<QByteArray> parts = pieces();
    qsizetype size = 0;
    for (const QByteArray& p : parts) size += p.size();
    QByteArray out;
    out.reserve(size);
    for (const QByteArray& p : parts) out += p;
    return out;
}

void SimplePdf::save(const QString& path) const {
    // Written in place, the pieces gathered by the kernel (no copy of the whole document), without
    // QSaveFile's sync to disk: a run writes thousands of these and the sync cost more than drawing
    // them; a file left half written is removed.
    const QByteArray name = QFile::encodeName(path);
    const QList<QByteArray> parts = pieces();
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw Error("No fue posible escribir el archivo " + path);
    bool ok = true;
    std::vector<iovec> io;
    io.reserve(size_t(std::min<qsizetype>(parts.size(), IOV_MAX)));
    for (qsizetype at = 0; at < parts.size() && ok;) {
        io.clear();
        qsizetype bytes = 0;
        for (; at < parts.size() && io.size() < size_t(IOV_MAX); ++at) {
            if (parts[at].isEmpty()) continue;
            io.push_back({const_cast<char*>(parts[at].constData()), size_t(parts[at].size())});
            bytes += parts[at].size();
        }
        // a short write goes on from where it stopped
        size_t first = 0;
        while (bytes > 0) {
            const ssize_t n = ::writev(fd, io.data() + first, int(io.size() - first));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = false;
                break;
            }
            bytes -= n;
            size_t done = size_t(n);
            while (first < io.size() && done >= io[first].iov_len) done -= io[first++].iov_len;
            if (first < io.size()) {
                io[first].iov_base = static_cast<char*>(io[first].iov_base) + done;
                io[first].iov_len -= done;
            }
        }
    }
    if (::close(fd) != 0 || !ok) {
        ::unlink(name.constData());
        throw Error("No fue posible escribir el archivo " + path);
    }
}

}  // namespace veltra::report
