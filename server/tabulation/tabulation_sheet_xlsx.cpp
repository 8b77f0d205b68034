// The tabulation as a spreadsheet: bold wrapped headings with a line below, amounts with two
// decimals and thousands, quantities with up to two decimals, the heading row and the employee
// code and identity columns frozen, an autofilter over the contracts and a bold "Totales" row.
// Columns are as wide as their widest figure, totals included, and the heading row as tall as its
// wrapped text. A run's register also carries its title block above the table, prints landscape
// one page wide with the heading row on every page and the page numbers below, and has a second
// sheet with the contracts grouped by cost centre, a subtotal after each and the grand total last.
// Texts are stored as texts: no formula guard is needed here.
#include "server/tabulation/tabulation_sheet.h"
#include "server/tabulation/tabulation_sheet_layout.h"
#include "server/xlsx/workbook.h"

#include <array>
#include <cmath>

namespace veltra::server::tabulation {

namespace {

// rows per block of the sheet, each block rendered and compressed on a thread of its own
constexpr int kBlockRows = 500;

struct Formats {
    int heading, money, quantity, whole, bold, boldMoney, boldQuantity, title, draft;

    explicit Formats(xlsx::Workbook& wb) {
        heading = wb.addFormat(
            {.bold = true, .wrap = true, .centreVertically = true, .borderBottom = true, .numberFormat = ""});
        money = wb.addFormat({.numberFormat = "#,##0.00"});
        quantity = wb.addFormat({.numberFormat = "#,##0.##"});
        whole = wb.addFormat({.numberFormat = "0"});
        bold = wb.addFormat({.bold = true, .borderTop = true, .numberFormat = ""});
        boldMoney = wb.addFormat({.bold = true, .borderTop = true, .numberFormat = "#,##0.00"});
        boldQuantity = wb.addFormat({.bold = true, .borderTop = true, .numberFormat = "#,##0.##"});
        title = wb.addFormat({.large = true, .numberFormat = ""});
        draft = wb.addFormat({.bold = true, .numberFormat = ""});
    }
};

// The characters a figure takes in its picture: sign, digits, thousands separators, decimals.
int figureChars(double v, int decimals) {
    const double a = std::fabs(v);
    int digits = 1;
    for (double p = 10; p <= a + 0.5 && digits < 18; p *= 10) ++digits;
    return (v < 0 ? 1 : 0) + digits + (digits - 1) / 3 + (decimals > 0 ? decimals + 1 : 0);
}

int cellChars(const SheetCell& c) {
    switch (c.kind) {
        case SheetCell::Text:
            return int(c.text->size());
        case SheetCell::Whole:
            return figureChars(c.number, 0);
        case SheetCell::Amount:
            return figureChars(double(c.cents) / 100, 2);
        case SheetCell::Quantity:
            return figureChars(c.number, c.number == std::floor(c.number) ? 0 : 2);
        case SheetCell::Empty:
            break;
    }
    return 0;
}

// One block of a sheet: the title lines, the heading, then entries that are either a contract
// (its index in rows) or a totals row (its index in sums, as -1 - n).
struct SheetPlan {
    int titleRows = 0;  // title lines and the blank row after them
    std::vector<int> entries;
    int rows() const { return titleRows + 1 + int(entries.size()); }
};

}  // namespace

void TabulationSheet::writeXlsx(const QString& path) const {
    xlsx::Workbook wb(texts_.tr(QStringLiteral("Tabulado")));
    const Formats f(wb);
    const QList<Column> cols = columns();
    const SheetLayout layout(*this);
    const int contracts = int(rows_.size());
    const bool register_ = !title_.empresa.isEmpty();
    const QStringList titleLines = register_ ? title_.lines(texts_) : QStringList();
    const int titleRows = register_ ? int(titleLines.size()) + 1 : 0;
    const int headingRow = titleRows;

    // The register's second sheet: the contracts by cost centre, each group closed by its subtotal.
    QList<SheetRow> grouped;
    std::vector<std::vector<SheetCell>> sums;  // subtotals, then the grand total
    std::vector<QString> groupNames;
    SheetPlan whole{titleRows, {}}, byCentre{titleRows, {}};
    for (int i = 0; i < contracts; ++i) whole.entries.push_back(i);
    sums.push_back(layout.totals(rows_));
    whole.entries.push_back(-1);
    if (register_) {
        grouped = rows_;
        std::stable_sort(grouped.begin(), grouped.end(), [](const SheetRow& a, const SheetRow& b) {
            if (a.centroCostos.isEmpty() != b.centroCostos.isEmpty()) return b.centroCostos.isEmpty();
            return a.centroCostos < b.centroCostos;
        });
        groupNames.reserve(size_t(contracts));
        for (qsizetype from = 0; from < grouped.size();) {
            qsizetype to = from;
            while (to < grouped.size() && grouped[to].centroCostos == grouped[from].centroCostos) ++to;
            for (qsizetype i = from; i < to; ++i) byCentre.entries.push_back(int(i));
            sums.push_back(layout.totals(grouped, from, to));
            groupNames.push_back(grouped[from].centroCostos);
            byCentre.entries.push_back(-int(sums.size()));
            from = to;
        }
        byCentre.entries.push_back(-1);
    }

    // Widths: the heading's (wrapped over a few lines) or the widest figure's, whichever is more.
    std::vector<int> chars(size_t(cols.size()), 0);
    const auto measure = [&](int c, const SheetCell& cell) {
        chars[size_t(c)] = std::max(chars[size_t(c)], cellChars(cell));
    };
    for (const SheetRow& r : rows_) layout.row(r, measure);
    for (const std::vector<SheetCell>& t : sums)
        for (int c = 1; c < int(t.size()); ++c)
            if (t[size_t(c)].kind != SheetCell::Text) measure(c, t[size_t(c)]);
    std::vector<double> widths(size_t(cols.size()));
    int headingLines = 2;
    for (int c = 0; c < cols.size(); ++c) {
        const bool figure = cols[c].kind != Column::Text;
        // bold totals run about a tenth wider; texts wider than 40 characters keep to 40
        const double fitted =
            figure ? chars[size_t(c)] * 1.15 + 2 : std::min(40.0, chars[size_t(c)] * 1.05 + 1);
        widths[size_t(c)] = std::max(cols[c].width, fitted);
        const double perLine = std::max(1.0, widths[size_t(c)] - 2);
        headingLines = std::max(headingLines, int(std::ceil(double(cols[c].heading.size()) * 1.1 / perLine)));
    }
    const double headingHeight = headingLines <= 2 ? 30 : 15.0 * headingLines + 2;

    const xlsx::PrintSetup print{true, true, headingRow,
                                 texts_.tr(QStringLiteral("Página &P de &N")).toStdString()};
    const auto setUp = [&](xlsx::Workbook::Sheet* sheet, int filterLast) {
        for (int c = 0; c < cols.size(); ++c) {
            if (sheet)
                sheet->widths[c] = widths[size_t(c)];
            else
                wb.setColumnWidth(c, widths[size_t(c)]);
        }
        if (sheet) {
            sheet->frozenRows = headingRow + 1;
            sheet->frozenCols = 2;
            sheet->print = print;
        } else {
            wb.freezePanes(headingRow + 1, 2);
            wb.setAutoFilter(headingRow + filterLast, int(cols.size()) - 1, headingRow);
            if (register_) wb.setPrint(print);
        }
    };
    setUp(nullptr, contracts);

    // The strings table numbers texts in the order of the sheet, read once here; the rows are
    // then rendered in blocks side by side.
    wb.strings().reserve(qsizetype(contracts) * SheetLayout::kTextColumns + cols.size() + 16);
    std::vector<int> titleText;
    for (const QString& l : titleLines) titleText.push_back(wb.strings().index(l));
    std::vector<int> headingText;
    for (const Column& c : cols) headingText.push_back(wb.strings().index(c.heading));
    using RowTexts = std::array<int, SheetLayout::kTextColumns>;
    std::vector<RowTexts> texts(static_cast<size_t>(contracts));
    for (int i = 0; i < contracts; ++i) {
        int c = 0;
        for (const QString* t : SheetLayout::texts(rows_[i]))
            texts[size_t(i)][size_t(c++)] = t->isEmpty() ? -1 : wb.strings().index(*t);
    }
    const int totalesText = wb.strings().index(layout.totalesText());
    // the grouped sheet's rows are the same contracts: their texts by their identity
    std::vector<int> groupedTexts;  // index into texts, per grouped row
    std::vector<int> groupText;
    const int subtotalText = register_ ? wb.strings().index(texts_.tr(QStringLiteral("Subtotal"))) : -1;
    if (register_) {
        QHash<QString, int> at;
        for (int i = 0; i < contracts; ++i)
            at.insert(QString::number(rows_[i].codEmpl, 'f', 0) + QLatin1Char('|') + rows_[i].nroCont, i);
        for (const SheetRow& r : grouped)
            groupedTexts.push_back(
                at.value(QString::number(r.codEmpl, 'f', 0) + QLatin1Char('|') + r.nroCont));
        for (const QString& g : groupNames) groupText.push_back(g.isEmpty() ? -1 : wb.strings().index(g));
    }

    // One cell, its text by its number in the strings table; the totals rows are bold, their empty
    // cells included, so the line above them runs across.
    const auto write = [&](xlsx::RowsXml& out, int c, const SheetCell& cell, int text, bool total) {
        switch (cell.kind) {
            case SheetCell::Empty:
                if (total) out.blank(c, f.bold);
                break;
            case SheetCell::Text:
                if (text >= 0)
                    out.sharedString(c, text, total ? f.bold : 0);
                else if (total)
                    out.blank(c, f.bold);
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
    const auto render = [&](const SheetPlan& plan, const QList<SheetRow>& rows, bool groupedRows, int b,
                            xlsx::RowsXml& out) {
        const int from = b * kBlockRows, to = std::min(plan.rows(), from + kBlockRows);
        for (int row = from; row < to; ++row) {
            if (row < int(titleText.size())) {
                out.beginRow(row, row == (title_.borrador ? 1 : 0) ? 20 : 0);
                const bool draftLine = title_.borrador && row == 0;
                const bool companyLine = row == (title_.borrador ? 1 : 0);
                out.sharedString(0, titleText[size_t(row)], draftLine ? f.draft : companyLine ? f.title : 0);
                out.endRow();
                continue;
            }
            if (row < headingRow) continue;  // the blank row under the title
            if (row == headingRow) {
                out.beginRow(row, headingHeight);
                for (int c = 0; c < int(headingText.size()); ++c)
                    out.sharedString(c, headingText[size_t(c)], f.heading);
                out.endRow();
                continue;
            }
            const int entry = plan.entries[size_t(row - headingRow - 1)];
            out.beginRow(row);
            if (entry >= 0) {
                const RowTexts& t = texts[size_t(groupedRows ? groupedTexts[size_t(entry)] : entry)];
                layout.row(rows[entry], [&](int c, const SheetCell& cell) {
                    write(out, c, cell, cell.kind == SheetCell::Text ? t[size_t(c - 1)] : -1, false);
                });
            } else {
                const size_t n = size_t(-entry - 1);
                const std::vector<SheetCell>& totals = sums[n];
                for (int c = 0; c < int(totals.size()); ++c) {
                    int text = -1;
                    SheetCell cell = totals[size_t(c)];
                    if (c == 0) text = n == 0 ? totalesText : subtotalText;
                    if (n > 0 && c == SheetLayout::kTextColumns - 1) {
                        static const QString none;
                        cell = SheetCell::of(none);
                        text = groupText[n - 1];
                    }
                    write(out, c, cell, text, true);
                }
            }
            out.endRow();
        }
    };
    if (register_) {
        xlsx::Workbook::Sheet& second = wb.addSheet(texts_.tr(QStringLiteral("Por Centro de Costos")));
        setUp(&second, 0);
        second.blocks = (byCentre.rows() + kBlockRows - 1) / kBlockRows;
        second.render = [&](int b, xlsx::RowsXml& out) { render(byCentre, grouped, true, b, out); };
    }
    const int blocks = (whole.rows() + kBlockRows - 1) / kBlockRows;
    wb.save(path, blocks, [&](int b, xlsx::RowsXml& out) { render(whole, rows_, false, b, out); });
}

}  // namespace veltra::server::tabulation
