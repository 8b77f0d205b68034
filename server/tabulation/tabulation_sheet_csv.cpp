// The tabulation as a CSV file: UTF-8 with a byte order mark, ";" between fields, "\r\n" after
// each line, the installation's decimal separator and no thousands separators. Blocks of rows are
// rendered side by side and joined in order.
#include "platform/error.h"
#include "platform/parallel.h"
#include "platform/sys.h"
#include "server/tabulation/tabulation_sheet.h"
#include "server/tabulation/tabulation_sheet_layout.h"

#include <charconv>
#include <string>

namespace veltra::server::tabulation {

namespace {

constexpr int kBlockRows = 1000;

// A text field, quoted when it holds a separator, a quote or a line break.
void appendField(std::string& out, const QString& text) {
    const std::string s = TabulationSheet::safeText(text).toStdString();
    if (s.find_first_of(";\"\n\r") == std::string::npos) {
        out += s;
        return;
    }
    out += '"';
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// Cents as "-1234.56" with the given decimal separator, exactly (no floating point on the way).
void appendCents(std::string& out, Cents v, const std::string& decimal) {
    const unsigned long long a =
        v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    if (v < 0) out += '-';
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, a / 100).ptr);
    out += decimal;
    out += char('0' + a % 100 / 10);
    out += char('0' + a % 10);
}

// Up to two decimals, without trailing zeros.
void appendQuantity(std::string& out, double v, const std::string& decimal) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 2);
    std::string t(buffer, r.ec == std::errc() ? r.ptr : buffer);
    if (t.find('.') != std::string::npos) {
        while (t.back() == '0') t.pop_back();
        if (t.back() == '.') t.pop_back();
    }
    if (const size_t dot = t.find('.'); dot != std::string::npos) t.replace(dot, 1, decimal);
    out += t;
}

void appendCell(std::string& out, const SheetCell& c, const std::string& decimal) {
    switch (c.kind) {
        case SheetCell::Empty:
            break;
        case SheetCell::Text:
            appendField(out, *c.text);
            break;
        case SheetCell::Whole: {
            char buffer[64];
            const auto r =
                std::to_chars(buffer, buffer + sizeof buffer, c.number, std::chars_format::fixed, 0);
            out.append(buffer, r.ec == std::errc() ? r.ptr : buffer);
            break;
        }
        case SheetCell::Amount:
            appendCents(out, c.cents, decimal);
            break;
        case SheetCell::Quantity:
            appendQuantity(out, c.number, decimal);
            break;
    }
}

}  // namespace

void TabulationSheet::writeCsv(const QString& path) const {
    const std::string decimal = QString(decimal_).toStdString();
    const SheetLayout layout(*this);
    const int contracts = int(rows_.size());
    const int blocks = (contracts + kBlockRows - 1) / kBlockRows;
    std::vector<std::string> text(static_cast<size_t>(blocks));
    parallelFor(blocks, [&](int b) {
        std::string& out = text[size_t(b)];
        for (int i = b * kBlockRows; i < std::min(contracts, (b + 1) * kBlockRows); ++i) {
            layout.row(rows_[i], [&](int c, const SheetCell& cell) {
                if (c > 0) out += ';';
                appendCell(out, cell, decimal);
            });
            out += "\r\n";
        }
    });

    std::string head = "\xEF\xBB\xBF";
    const QStringList h = headings();
    for (int c = 0; c < h.size(); ++c) {
        if (c > 0) head += ';';
        appendField(head, h[c]);
    }
    head += "\r\n";
    std::string tail;
    const std::vector<SheetCell> totals = layout.totals(rows_);
    for (size_t c = 0; c < totals.size(); ++c) {
        if (c > 0) tail += ';';
        appendCell(tail, totals[c], decimal);
    }
    tail += "\r\n";

    QByteArray file;
    qsizetype size = qsizetype(head.size() + tail.size());
    for (const std::string& t : text) size += qsizetype(t.size());
    file.reserve(size);
    file.append(head.data(), qsizetype(head.size()));
    for (const std::string& t : text) file.append(t.data(), qsizetype(t.size()));
    file.append(tail.data(), qsizetype(tail.size()));
    if (!sys::writeFileReplacing(path, file))
        throw Error(QStringLiteral("No se pudo escribir el archivo \"%1\"").arg(path));
}

}  // namespace veltra::server::tabulation
