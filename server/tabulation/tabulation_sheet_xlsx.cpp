// The tabulation as a spreadsheet: bold wrapped headings with a line below, amounts with two
// decimals and thousands, quantities with up to two decimals, the heading row and the employee
// code and identity columns frozen, an autofilter over the contracts and a bold "Totales" row.
#include "server/tabulation/tabulation_sheet.h"
#include "server/tabulation/tabulation_sheet_layout.h"
#include "server/xlsx/workbook.h"

#include <array>

namespace veltra::server::tabulation {

namespace {

// rows per block of the sheet, each block rendered and compressed on a thread of its own
constexpr int kBlockRows = 500;

struct Formats {
    int heading, money, quantity, whole, bold, boldMoney, boldQuantity;

    explicit Formats(xlsx::Workbook& wb) {
        heading = wb.addFormat(
            {.bold = true, .wrap = true, .centreVertically = true, .borderBottom = true, .numberFormat = ""});
        money = wb.addFormat({.numberFormat = "#,##0.00"});
        quantity = wb.addFormat({.numberFormat = "#,##0.##"});
        whole = wb.addFormat({.numberFormat = "0"});
        bold = wb.addFormat({.bold = true, .borderTop = true, .numberFormat = ""});
        boldMoney = wb.addFormat({.bold = true, .borderTop = true, .numberFormat = "#,##0.00"});
        boldQuantity = wb.addFormat({.bold = true, .borderTop = true, .numberFormat = "#,##0.##"});
    }
};

}  // namespace

void TabulationSheet::writeXlsx(const QString& path) const {
    xlsx::Workbook wb(QStringLiteral("Tabulado"));
    const Formats f(wb);
    const QList<Column> cols = columns();
    const SheetLayout layout(*this);
    for (int c = 0; c < cols.size(); ++c) wb.setColumnWidth(c, cols[c].width);
    wb.freezePanes(1, 2);
    const int contracts = int(rows_.size());
    wb.setAutoFilter(contracts, int(cols.size()) - 1);

    // The strings table numbers texts in the order of the sheet, read once here; the rows are
    // then rendered in blocks side by side.
    wb.strings().reserve(qsizetype(contracts) * SheetLayout::kTextColumns + cols.size() + 1);
    std::vector<int> headingText;
    for (const Column& c : cols) headingText.push_back(wb.strings().index(c.heading));
    using RowTexts = std::array<int, SheetLayout::kTextColumns>;
    std::vector<RowTexts> texts(static_cast<size_t>(contracts));
    for (int i = 0; i < contracts; ++i) {
        int c = 0;
        for (const QString* t : SheetLayout::texts(rows_[i]))
            texts[size_t(i)][size_t(c++)] = t->isEmpty() ? -1 : wb.strings().index(safeText(*t));
    }
    const std::vector<SheetCell> totals = layout.totals(rows_);
    const int totalesText = wb.strings().index(SheetLayout::totalesText());

    // One cell, its text by its number in the strings table; the totals row is bold, its empty
    // cells included, so the line above it runs across.
    const auto write = [&](xlsx::RowsXml& out, int c, const SheetCell& cell, int text, bool total) {
        switch (cell.kind) {
            case SheetCell::Empty:
                if (total) out.blank(c, f.bold);
                break;
            case SheetCell::Text:
                if (text >= 0) out.sharedString(c, text, total ? f.bold : 0);
                break;
            case SheetCell::Whole:
                out.number(c, cell.number, f.whole);
                break;
            case SheetCell::Amount:
                out.cents(c, cell.cents, total ? f.boldMoney : f.money);
                break;
            case SheetCell::Quantity:
                out.number(c, cell.number, total ? f.boldQuantity : f.quantity);
                break;
        }
    };
    // sheet rows: the heading, the contracts and the totals
    const int sheetRows = contracts + 2;
    const int blocks = (sheetRows + kBlockRows - 1) / kBlockRows;
    wb.save(path, blocks, [&](int b, xlsx::RowsXml& out) {
        const int from = b * kBlockRows, to = std::min(sheetRows, from + kBlockRows);
        for (int row = from; row < to; ++row) {
            if (row == 0) {
                out.beginRow(0, 30);
                for (int c = 0; c < int(headingText.size()); ++c)
                    out.sharedString(c, headingText[size_t(c)], f.heading);
            } else if (row <= contracts) {
                out.beginRow(row);
                const RowTexts& t = texts[size_t(row - 1)];
                layout.row(rows_[row - 1], [&](int c, const SheetCell& cell) {
                    write(out, c, cell, cell.kind == SheetCell::Text ? t[size_t(c - 1)] : -1, false);
                });
            } else {
                out.beginRow(row);
                for (int c = 0; c < int(totals.size()); ++c)
                    write(out, c, totals[size_t(c)], totalesText, true);
            }
            out.endRow();
        }
    });
}

}  // namespace veltra::server::tabulation
