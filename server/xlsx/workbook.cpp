#include "server/xlsx/workbook.h"

#include "platform/parallel.h"
#include "server/xlsx/deflated.h"
#include "server/xlsx/zip_package.h"

#include <QDateTime>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace veltra::server::xlsx {

namespace {

// Worksheet XML is very repetitive: zlib's level 3 makes it about a sixth larger than the
// default level in well under half the time.
constexpr int kLevel = 3;

const char* const kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char* const kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const kPackageRelationships = "http://schemas.openxmlformats.org/package/2006/relationships";

void add(std::string& x, std::initializer_list<std::string_view> parts) {
    for (const std::string_view p : parts) x.append(p);
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Text as XML character data. Control characters, which XML cannot hold (and a carriage return,
// which XML reads as a line feed), are written as the spreadsheet's own "_xHHHH_" escapes; a
// literal text of that shape gets its underscore escaped, so it reads back as written.
void appendText(std::string& out, const std::string& s, bool attribute = false) {
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += attribute ? "&quot;" : "\"";
                break;
            case '_':
                if (i + 6 < s.size() && s[i + 1] == 'x' && isHex(s[i + 2]) && isHex(s[i + 3]) &&
                    isHex(s[i + 4]) && isHex(s[i + 5]) && s[i + 6] == '_')
                    out += "_x005F_";
                else
                    out += c;
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') {
                    char code[8];
                    std::snprintf(code, sizeof code, "_x%04X_", unsigned(static_cast<unsigned char>(c)));
                    out += code;
                } else {
                    out += c;
                }
        }
    }
}

template <typename T>
std::string number(T v) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

// A width in characters as the spreadsheet stores it: whole pixels of the default font's digit
// (7 pixels, 5 of padding), in 1/256 of a character.
double storedWidth(double characters) {
    const double pixels = characters < 1 ? int(characters * 12 + 0.5) : int(characters * 7 + 0.5) + 5;
    return int(pixels / 7 * 256) / 256.0;
}

std::string absoluteRange(int firstRow, int lastRow, int lastCol) {
    std::string col = RowsXml::reference(0, lastCol);
    col.resize(col.size() - 1);  // the letters of A1-style "AQ1"
    std::string r;
    add(r, {"$A$", number(firstRow + 1), ":$", col, "$", number(lastRow + 1)});
    return r;
}

// A sheet's name as a formula quotes it.
std::string quotedName(const QString& name) {
    std::string quoted;
    appendText(quoted, name.toStdString());
    for (size_t at = quoted.find('\''); at != std::string::npos; at = quoted.find('\'', at + 2))
        quoted.insert(at, 1, '\'');
    return "'" + quoted + "'";
}

int builtInNumberFormat(const std::string& f) {
    if (f.empty()) return 0;
    if (f == "0") return 1;
    if (f == "0.00") return 2;
    if (f == "#,##0") return 3;
    if (f == "#,##0.00") return 4;
    return -1;
}

std::string contentTypes(size_t sheets) {
    std::string x = kHeader;
    x += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
    const char* const parts[][2] = {
        {"/xl/workbook.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"},
        {"/xl/styles.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"},
        {"/xl/sharedStrings.xml",
         "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"},
        {"/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml"},
        {"/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml"}};
    for (const auto& p : parts) add(x, {"<Override PartName=\"", p[0], "\" ContentType=\"", p[1], "\"/>"});
    for (size_t i = 1; i <= sheets; ++i)
        add(x,
            {"<Override PartName=\"/xl/worksheets/sheet", number(i),
             ".xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"});
    x += "</Types>";
    return x;
}

std::string relationships(const std::vector<std::pair<std::string, std::string>>& targets) {
    std::string x = kHeader;
    add(x, {"<Relationships xmlns=\"", kPackageRelationships, "\">"});
    int id = 0;
    for (const auto& [type, target] : targets)
        add(x, {"<Relationship Id=\"rId", number(++id), "\" Type=\"", type, "\" Target=\"", target, "\"/>"});
    x += "</Relationships>";
    return x;
}

std::string coreProperties() {
    std::string x = kHeader;
    x += "<cp:coreProperties "
         "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
         "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
         "<dcterms:created xsi:type=\"dcterms:W3CDTF\">";
    x += QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    x += "</dcterms:created></cp:coreProperties>";
    return x;
}

std::string appProperties() {
    std::string x = kHeader;
    x += "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
         "<Application>Virevevo de Zevez</Application></Properties>";
    return x;
}

}  // namespace

int SharedStrings::index(const QString& text) {
    ++uses_;
    if (const auto it = numbers_.constFind(text); it != numbers_.cend()) return *it;
    const int n = int(texts_.size());
    numbers_.insert(text, n);
    texts_ << text;
    return n;
}

std::string SharedStrings::xml() const {
    std::string x = kHeader;
    add(x, {"<sst xmlns=\"", kMain, "\" count=\"", number(uses_), "\" uniqueCount=\"", number(texts_.size()),
            "\">"});
    for (const QString& t : texts_) {
        const bool keepBlanks = !t.isEmpty() && (t.front().isSpace() || t.back().isSpace());
        x += keepBlanks ? "<si><t xml:space=\"preserve\">" : "<si><t>";
        appendText(x, t.toStdString());
        x += "</t></si>";
    }
    x += "</sst>";
    return x;
}

int Workbook::addFormat(const CellFormat& format) {
    formats_.push_back(format);
    return int(formats_.size());
}

Workbook::Workbook(QString sheetName) {
    sheets_.push_back(Sheet{});
    sheets_.front().name = std::move(sheetName);
}

void Workbook::setColumnWidth(int col, double characters) {
    sheets_.front().widths[col] = characters;
}

void Workbook::freezePanes(int rows, int cols) {
    sheets_.front().frozenRows = rows;
    sheets_.front().frozenCols = cols;
}

void Workbook::setAutoFilter(int lastRow, int lastCol, int firstRow) {
    sheets_.front().filterFirstRow = firstRow;
    sheets_.front().filterRow = lastRow;
    sheets_.front().filterCol = lastCol;
}

void Workbook::setPrint(const PrintSetup& print) {
    sheets_.front().print = print;
}

Workbook::Sheet& Workbook::addSheet(const QString& name) {
    sheets_.push_back(Sheet{});
    sheets_.back().name = name;
    return sheets_.back();
}

std::string Workbook::stylesXml() const {
    std::vector<std::string> custom;  // number formats of their own, from 164
    std::string xfs = "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
    for (const CellFormat& f : formats_) {
        int id = builtInNumberFormat(f.numberFormat);
        if (id < 0) {
            const auto at = std::find(custom.begin(), custom.end(), f.numberFormat);
            id = 164 + int(at - custom.begin());
            if (at == custom.end()) custom.push_back(f.numberFormat);
        }
        const int border = (f.borderBottom ? 1 : 0) + (f.borderTop ? 2 : 0);
        const char* font = f.large ? "2" : f.bold ? "1" : "0";
        add(xfs, {"<xf numFmtId=\"", number(id), "\" fontId=\"", font, "\" fillId=\"0\" borderId=\"",
                  number(border), "\" xfId=\"0\""});
        if (id != 0) xfs += " applyNumberFormat=\"1\"";
        if (f.bold || f.large) xfs += " applyFont=\"1\"";
        if (border) xfs += " applyBorder=\"1\"";
        if (f.wrap || f.centreVertically) {
            xfs += " applyAlignment=\"1\"><alignment";
            if (f.centreVertically) xfs += " vertical=\"center\"";
            if (f.wrap) xfs += " wrapText=\"1\"";
            xfs += "/></xf>";
        } else {
            xfs += "/>";
        }
    }
    std::string x = kHeader;
    add(x, {"<styleSheet xmlns=\"", kMain, "\">"});
    if (!custom.empty()) {
        add(x, {"<numFmts count=\"", number(custom.size()), "\">"});
        for (size_t i = 0; i < custom.size(); ++i) {
            add(x, {"<numFmt numFmtId=\"", number(164 + i), "\" formatCode=\""});
            appendText(x, custom[i], true);
            x += "\"/>";
        }
        x += "</numFmts>";
    }
    x +=
        "<fonts count=\"3\">"
        "<font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
        "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
        "<font><b/><sz val=\"14\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
        "</fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
        "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"4\">"
        "<border><left/><right/><top/><bottom/><diagonal/></border>"
        "<border><left/><right/><top/><bottom style=\"thin\"><color auto=\"1\"/></bottom><diagonal/></border>"
        "<border><left/><right/><top style=\"thin\"><color auto=\"1\"/></top><bottom/><diagonal/></border>"
        "<border><left/><right/><top style=\"thin\"><color auto=\"1\"/></top>"
        "<bottom style=\"thin\"><color auto=\"1\"/></bottom><diagonal/></border>"
        "</borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
        "borderId=\"0\"/></cellStyleXfs>";
    add(x, {"<cellXfs count=\"", number(formats_.size() + 1), "\">", xfs, "</cellXfs>"});
    x += "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
         "<dxfs count=\"0\"/><tableStyles count=\"0\"/>";
    x += "</styleSheet>";
    return x;
}

std::string Workbook::workbookXml() const {
    std::string x = kHeader;
    add(x, {"<workbook xmlns=\"", kMain, "\" xmlns:r=\"", kRelationships, "\">",
            "<bookViews><workbookView/></bookViews><sheets>"});
    for (size_t i = 0; i < sheets_.size(); ++i) {
        std::string name;
        appendText(name, sheets_[i].name.toStdString(), true);
        add(x,
            {"<sheet name=\"", name, "\" sheetId=\"", number(i + 1), "\" r:id=\"rId", number(i + 1), "\"/>"});
    }
    x += "</sheets>";
    std::string names;
    for (size_t i = 0; i < sheets_.size(); ++i) {
        const Sheet& s = sheets_[i];
        const std::string sheet = quotedName(s.name);
        if (s.filterRow >= 0)
            add(names,
                {"<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"", number(i), "\" hidden=\"1\">",
                 sheet, "!", absoluteRange(s.filterFirstRow, s.filterRow, s.filterCol), "</definedName>"});
        if (s.print.titleRow >= 0) {
            const std::string row = number(s.print.titleRow + 1);
            add(names, {"<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"", number(i), "\">", sheet,
                        "!$", row, ":$", row, "</definedName>"});
        }
    }
    if (!names.empty()) add(x, {"<definedNames>", names, "</definedNames>"});
    x += "</workbook>";
    return x;
}

std::string Workbook::sheetHead(const Sheet& s, int lastRow, int lastCol, bool selected) {
    std::string x = kHeader;
    add(x, {"<worksheet xmlns=\"", kMain, "\" xmlns:r=\"", kRelationships, "\">"});
    if (s.print.fitToWidth) x += "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>";
    x += "<dimension ref=\"A1";
    if (lastRow > 0 || lastCol > 0)
        add(x, {":", RowsXml::reference(std::max(lastRow, 0), std::max(lastCol, 0))});
    add(x, {"\"/><sheetViews><sheetView", selected ? " tabSelected=\"1\"" : "", " workbookViewId=\"0\">"});
    if (s.frozenRows > 0 || s.frozenCols > 0) {
        const char* pane = s.frozenRows > 0 && s.frozenCols > 0 ? "bottomRight"
                           : s.frozenRows > 0                   ? "bottomLeft"
                                                                : "topRight";
        x += "<pane";
        if (s.frozenCols > 0) add(x, {" xSplit=\"", number(s.frozenCols), "\""});
        if (s.frozenRows > 0) add(x, {" ySplit=\"", number(s.frozenRows), "\""});
        const std::string corner = RowsXml::reference(s.frozenRows, s.frozenCols);
        add(x, {" topLeftCell=\"", corner, "\" activePane=\"", pane, "\" state=\"frozen\"/>"});
        add(x, {"<selection pane=\"", pane, "\" activeCell=\"", corner, "\" sqref=\"", corner, "\"/>"});
    }
    x += "</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
    if (!s.widths.empty()) {
        x += "<cols>";
        for (const auto& [col, characters] : s.widths)
            add(x, {"<col min=\"", number(col + 1), "\" max=\"", number(col + 1), "\" width=\"",
                    number(storedWidth(characters)), "\" customWidth=\"1\"/>"});
        x += "</cols>";
    }
    x += "<sheetData>";
    return x;
}

std::string Workbook::sheetTail(const Sheet& s) {
    std::string x = "</sheetData>";
    if (s.filterRow >= 0)
        add(x, {"<autoFilter ref=\"", RowsXml::reference(s.filterFirstRow, 0), ":",
                RowsXml::reference(s.filterRow, s.filterCol), "\"/>"});
    x += "<pageMargins left=\"0.5\" right=\"0.5\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
         "footer=\"0.3\"/>";
    if (s.print.landscape || s.print.fitToWidth) {
        x += "<pageSetup";
        if (s.print.landscape) x += " orientation=\"landscape\"";
        if (s.print.fitToWidth) x += " fitToWidth=\"1\" fitToHeight=\"0\"";
        x += "/>";
    }
    if (!s.print.footer.empty()) {
        x += "<headerFooter><oddFooter>&amp;C";
        appendText(x, s.print.footer);
        x += "</oddFooter></headerFooter>";
    }
    x += "</worksheet>";
    return x;
}

void Workbook::save(const QString& path, int blocks, const std::function<void(int, RowsXml&)>& render) {
    sheets_.front().blocks = blocks;
    sheets_.front().render = render;
    // each sheet's head, blocks and tail are pieces of one compressed stream; every block of every
    // sheet, and the strings table, is rendered on a thread of its own
    std::vector<std::vector<Deflated>> pieces(sheets_.size());
    std::vector<std::vector<int>> lastRows(sheets_.size()), lastCols(sheets_.size());
    std::vector<std::pair<size_t, int>> jobs;
    for (size_t i = 0; i < sheets_.size(); ++i) {
        const int n = std::max(sheets_[i].blocks, 0);
        pieces[i].resize(size_t(n) + 2);
        lastRows[i].assign(size_t(n) + 1, -1);
        lastCols[i].assign(size_t(n) + 1, -1);
        for (int b = 0; b < n; ++b) jobs.emplace_back(i, b);
    }
    Deflated strings;
    parallelFor(int(jobs.size()) + 1, [&](int j) {
        if (j == int(jobs.size())) {  // the strings table, beside the rows
            strings = Deflated::piece(strings_.xml(), true, kLevel);
            return;
        }
        const auto [sheet, b] = jobs[size_t(j)];
        RowsXml rows;
        sheets_[sheet].render(b, rows);
        lastRows[sheet][size_t(b)] = rows.lastRow();
        lastCols[sheet][size_t(b)] = rows.lastColumn();
        pieces[sheet][size_t(b) + 1] = Deflated::piece(rows.xml(), false, kLevel);
    });
    for (size_t i = 0; i < sheets_.size(); ++i) {
        const int lastRow = *std::max_element(lastRows[i].begin(), lastRows[i].end());
        const int lastCol = *std::max_element(lastCols[i].begin(), lastCols[i].end());
        pieces[i].front() = Deflated::piece(sheetHead(sheets_[i], lastRow, lastCol, i == 0), false, kLevel);
        pieces[i].back() = Deflated::piece(sheetTail(sheets_[i]), true, kLevel);
    }

    ZipPackage zip(path);
    const auto whole = [](const std::string& xml) { return Deflated::piece(xml, true, kLevel); };
    zip.add("[Content_Types].xml", whole(contentTypes(sheets_.size())));
    zip.add("_rels/.rels",
            whole(relationships(
                {{"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument",
                  "xl/workbook.xml"},
                 {"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
                  "docProps/core.xml"},
                 {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties",
                  "docProps/app.xml"}})));
    zip.add("docProps/app.xml", whole(appProperties()));
    zip.add("docProps/core.xml", whole(coreProperties()));
    // the sheets first, so that sheet n is rId n
    std::vector<std::pair<std::string, std::string>> parts;
    for (size_t i = 1; i <= sheets_.size(); ++i)
        parts.emplace_back("http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet",
                           "worksheets/sheet" + number(i) + ".xml");
    parts.emplace_back("http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles",
                       "styles.xml");
    parts.emplace_back("http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings",
                       "sharedStrings.xml");
    zip.add("xl/_rels/workbook.xml.rels", whole(relationships(parts)));
    zip.add("xl/workbook.xml", whole(workbookXml()));
    zip.add("xl/styles.xml", whole(stylesXml()));
    zip.add("xl/sharedStrings.xml", strings);
    for (size_t i = 0; i < sheets_.size(); ++i)
        zip.add(("xl/worksheets/sheet" + number(i + 1) + ".xml").c_str(), Deflated::join(pieces[i]));
    zip.close();
}

}  // namespace veltra::server::xlsx
