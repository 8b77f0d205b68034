// A workbook of one worksheet written as Office Open XML: cell formats, column widths, a frozen
// corner, an autofilter and a shared strings table. The sheet's rows come in blocks that the
// caller renders; each block is rendered and compressed on a thread of its own, so a sheet of tens
// of thousands of rows costs little more than its slowest block.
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

class Workbook {
  public:
    explicit Workbook(QString sheetName) : sheetName_(std::move(sheetName)) {}

    int addFormat(const CellFormat& format);  // the cells' format number; 0 is General
    void setColumnWidth(int col, double characters);
    void freezePanes(int rows, int cols);
    void setAutoFilter(int lastRow, int lastCol);  // over A1 to the given cell
    SharedStrings& strings() { return strings_; }

    // Writes the file; the rows are those render(block, rows) writes for block 0 to blocks - 1,
    // in that order in the sheet (render runs on several threads at once). Raises veltra::Error
    // naming the file, and leaves nothing behind, when it cannot be written.
    void save(const QString& path, int blocks, const std::function<void(int, RowsXml&)>& render) const;

  private:
    std::string stylesXml() const;
    std::string workbookXml() const;
    std::string sheetHead(int lastRow, int lastCol) const;
    std::string sheetTail() const;

    QString sheetName_;
    std::vector<CellFormat> formats_;  // after the default one
    std::map<int, double> widths_;
    int frozenRows_ = 0, frozenCols_ = 0;
    int filterRow_ = -1, filterCol_ = -1;
    SharedStrings strings_;
};

}  // namespace veltra::server::xlsx
