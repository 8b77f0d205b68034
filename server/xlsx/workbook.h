// A workbook written as Office Open XML: one or more worksheets with column widths, a frozen
// corner, an autofilter and a print set-up (orientation, fit to the page's width, a heading row
// repeated on every page, a footer), cell formats and one shared strings table. A sheet's rows
// come in blocks that the caller renders; each block is rendered and compressed on a thread of its
// own, so a sheet of tens of thousands of rows costs little more than its slowest block.
#pragma once

#include "server/xlsx/rows_xml.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace veltra::server::xlsx {

struct CellFormat {
    bool bold = false;
    bool large = false;  // a title's bigger type
    bool wrap = false;
    bool centreVertically = false;
    bool borderTop = false, borderBottom = false;  // thin lines
    std::string numberFormat;                      // "#,##0.00" and the like; empty: General
};

// The distinct texts of the sheet, each numbered at its first use. Used from one thread.
class SharedStrings {
  public:
    int index(const QString& text);
    void reserve(qsizetype texts) { numbers_.reserve(texts); }
    int uses() const { return uses_; }
    std::string xml() const;

  private:
    QHash<QString, int> numbers_;
    QStringList texts_;
    int uses_ = 0;
};

struct PrintSetup {
    bool landscape = false;
    bool fitToWidth = false;  // one page wide, as many tall as it needs
    int titleRow = -1;        // the row printed atop every page; -1: none
    std::string footer;       // the centre footer in the spreadsheet's codes ("Página &P de &N")
};

class Workbook {
  public:
    // One worksheet of the workbook; its rows are those render(block, rows) writes for block 0 to
    // blocks - 1, in that order (render runs on several threads at once).
    struct Sheet {
        QString name;
        std::map<int, double> widths;
        int frozenRows = 0, frozenCols = 0;
        int filterFirstRow = 0, filterRow = -1, filterCol = -1;
        PrintSetup print;
        int blocks = 0;
        std::function<void(int, RowsXml&)> render;
    };

    explicit Workbook(QString sheetName);

    int addFormat(const CellFormat& format);  // the cells' format number; 0 is General
    // The first sheet's settings.
    void setColumnWidth(int col, double characters);
    void freezePanes(int rows, int cols);
    void setAutoFilter(int lastRow, int lastCol, int firstRow = 0);  // from column A of firstRow
    void setPrint(const PrintSetup& print);
    // A further sheet, after those added before; its settings are set on it directly.
    Sheet& addSheet(const QString& name);
    SharedStrings& strings() { return strings_; }

    // Writes the file; the first sheet's rows come from render (the others from their own).
    // Raises veltra::Error naming the file, and leaves nothing behind, when it cannot be written.
    void save(const QString& path, int blocks, const std::function<void(int, RowsXml&)>& render);

  private:
    std::string stylesXml() const;
    std::string workbookXml() const;
    static std::string sheetHead(const Sheet& s, int lastRow, int lastCol, bool selected);
    static std::string sheetTail(const Sheet& s);

    std::vector<Sheet> sheets_;
    std::vector<CellFormat> formats_;  // after the default one
    SharedStrings strings_;
};

}  // namespace veltra::server::xlsx
