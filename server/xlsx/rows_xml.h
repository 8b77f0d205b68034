// The XML of a block of worksheet rows, written straight into one buffer: a sheet of tens of
// thousands of rows is rendered block by block on many threads. Rows come in increasing order
// and the cells of a row left to right; rows and columns count from 0.
#pragma once

#include <string>

namespace veltra::server::xlsx {

class RowsXml {
  public:
    void beginRow(int row, double heightPoints = 0);   // 0 keeps the sheet's default height
    void number(int col, double value, int format);    // not finite: left blank
    void cents(int col, long long cents, int format);  // exactly, as hundredths
    void sharedString(int col, int index, int format);
    void blank(int col, int format);
    void endRow();

    const std::string& xml() const { return out_; }
    int lastRow() const { return lastRow_; }  // -1 while there is none
    int lastColumn() const { return lastColumn_; }

    // "A1", "AQ10998": a cell's reference.
    static std::string reference(int row, int col);

  private:
    void cell(int col, int format, const char* type);

    std::string out_;
    int row_ = 0;
    int lastRow_ = -1, lastColumn_ = -1;
};

}  // namespace veltra::server::xlsx
