#include "server/xlsx/rows_xml.h"

#include <charconv>
#include <cmath>

namespace veltra::server::xlsx {

namespace {

template <typename T>
void appendNumber(std::string& out, T value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

void appendColumn(std::string& out, int col) {
    char letters[8];
    int n = 0;
    for (int c = col + 1; c > 0; c = (c - 1) / 26) letters[n++] = char('A' + (c - 1) % 26);
    while (n > 0) out += letters[--n];
}

}  // namespace

std::string RowsXml::reference(int row, int col) {
    std::string out;
    appendColumn(out, col);
    appendNumber(out, row + 1);
    return out;
}

void RowsXml::beginRow(int row, double heightPoints) {
    row_ = row;
    lastRow_ = row;
    out_ += "<row r=\"";
    appendNumber(out_, row + 1);
    if (heightPoints > 0) {
        out_ += "\" ht=\"";
        appendNumber(out_, heightPoints);
        out_ += "\" customHeight=\"1";
    }
    out_ += "\">";
}

void RowsXml::endRow() {
    out_ += "</row>";
}

void RowsXml::cell(int col, int format, const char* type) {
    if (col > lastColumn_) lastColumn_ = col;
    out_ += "<c r=\"";
    appendColumn(out_, col);
    appendNumber(out_, row_ + 1);
    if (format > 0) {
        out_ += "\" s=\"";
        appendNumber(out_, format);
    }
    if (type) {
        out_ += "\" t=\"";
        out_ += type;
    }
    out_ += '"';
}

void RowsXml::number(int col, double value, int format) {
    if (!std::isfinite(value)) return blank(col, format);
    cell(col, format, nullptr);
    out_ += "><v>";
    appendNumber(out_, value);
    out_ += "</v></c>";
}

void RowsXml::cents(int col, long long cents, int format) {
    cell(col, format, nullptr);
    out_ += "><v>";
    const unsigned long long a =
        cents < 0 ? 0ULL - static_cast<unsigned long long>(cents) : static_cast<unsigned long long>(cents);
    if (cents < 0) out_ += '-';
    appendNumber(out_, a / 100);
    if (const unsigned f = unsigned(a % 100); f != 0) {
        out_ += '.';
        out_ += char('0' + f / 10);
        if (f % 10 != 0) out_ += char('0' + f % 10);
    }
    out_ += "</v></c>";
}

void RowsXml::sharedString(int col, int index, int format) {
    cell(col, format, "s");
    out_ += "><v>";
    appendNumber(out_, index);
    out_ += "</v></c>";
}

void RowsXml::blank(int col, int format) {
    cell(col, format, nullptr);
    out_ += "/>";
}

}  // namespace veltra::server::xlsx
