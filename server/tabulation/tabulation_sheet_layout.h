// How a row of the tabulation lays out as cells, shared by its spreadsheet and its CSV file: the
// fixed fields, then per concept its quantity (concepts with a unit) and its value, then the
// totals; and the "Totales" row, the column sums of the numeric cells other than the employee
// code and the day salary (a sum of day salaries means nothing), added up in row order. A
// quantity adds up as its cell shows it, rounded to two decimals, so the total is the sum of
// the figures printed above it.
#pragma once

#include "server/tabulation/tabulation_sheet.h"

#include "platform/parallel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace veltra::server::tabulation {

struct SheetCell {
    enum Kind { Empty, Text, Whole, Amount, Quantity } kind = Empty;
    const QString* text = nullptr;
    double number = 0;
    Cents cents = 0;

    static SheetCell of(const QString& t) { return {Text, &t, 0, 0}; }
    static SheetCell whole(double v) { return {Whole, nullptr, v, 0}; }
    static SheetCell amount(Cents v) { return {Amount, nullptr, 0, v}; }
    static SheetCell quantity(double v) { return {Quantity, nullptr, v, 0}; }
};

class SheetLayout {
  public:
    static constexpr int kTextColumns = 6;  // after the employee code: identity to position

    explicit SheetLayout(const TabulationSheet& sheet)
        : salarioDia_(sheet.salarioDia()), totales_(sheet.texts().tr(QStringLiteral("Totales"))) {
        for (auto k = sheet.concepts().cbegin(); k != sheet.concepts().cend(); ++k)
            concepts_.push_back({k.key(), !k->unidad.isEmpty()});
    }

    // The text fields of a row, in their columns' order after the employee code.
    static std::array<const QString*, kTextColumns> texts(const SheetRow& r) {
        return {&r.identificacion, &r.nroCont, &r.apeEmpl, &r.nomEmpl, &r.centroCostos, &r.cargo};
    }

    int width() const {
        int w = 1 + kTextColumns + (salarioDia_ ? 1 : 0) + 3;
        for (const Concept& k : concepts_) w += k.quantity ? 2 : 1;
        return w;
    }

    // cell(column, SheetCell) for every column of the row, left to right. The row's values are
    // keyed like the concepts, so both are walked side by side in key order.
    template <typename Visit>
    void row(const SheetRow& r, Visit&& cell) const {
        int c = 0;
        cell(c++, SheetCell::whole(r.codEmpl));
        for (const QString* t : texts(r)) cell(c++, SheetCell::of(*t));
        if (salarioDia_) cell(c++, SheetCell::amount(r.salarioDia));
        auto v = r.valores.cbegin();
        auto q = r.cantidades.cbegin();
        for (const Concept& k : concepts_) {
            if (k.quantity) {
                while (q != r.cantidades.cend() && q.key() < k.key) ++q;
                cell(c++,
                     q != r.cantidades.cend() && q.key() == k.key ? SheetCell::quantity(*q) : SheetCell());
            }
            while (v != r.valores.cend() && v.key() < k.key) ++v;
            cell(c++, v != r.valores.cend() && v.key() == k.key ? SheetCell::amount(*v) : SheetCell());
        }
        cell(c++, SheetCell::amount(r.devengos));
        cell(c++, SheetCell::amount(r.deducciones));
        cell(c++, SheetCell::amount(r.neto()));
    }

    // Summed a block of rows at a time on several threads; the blocks' sums are then added in
    // order, so the result does not depend on the threads.
    std::vector<SheetCell> totals(const QList<SheetRow>& rows) const { return totals(rows, 0, rows.size()); }
    std::vector<SheetCell> totals(const QList<SheetRow>& rows, qsizetype first, qsizetype end) const {
        constexpr int kBlockRows = 1000;
        const int blocks = int((end - first + kBlockRows - 1) / kBlockRows);
        const int skipped = salarioDia_ ? 1 + kTextColumns : -1;
        std::vector<std::vector<SheetCell>> partial(static_cast<size_t>(blocks));
        parallelFor(blocks, [&](int b) {
            std::vector<SheetCell>& t = partial[size_t(b)];
            t.resize(size_t(width()));
            for (qsizetype i = first + qsizetype(b) * kBlockRows;
                 i < std::min(end, first + qsizetype(b + 1) * kBlockRows); ++i)
                row(rows[i], [&](int c, const SheetCell& cell) {
                    if (c > 0 && c != skipped) add(t[size_t(c)], cell);
                });
        });
        std::vector<SheetCell> t(static_cast<size_t>(width()));
        t[0] = SheetCell::of(totales_);
        for (const std::vector<SheetCell>& p : partial)
            for (size_t c = 1; c < p.size(); ++c) add(t[c], p[c]);
        return t;
    }

    const QString& totalesText() const { return totales_; }

  private:
    static void add(SheetCell& sum, const SheetCell& cell) {
        if (cell.kind == SheetCell::Amount) {
            sum.kind = SheetCell::Amount;
            sum.cents += cell.cents;
        } else if (cell.kind == SheetCell::Quantity) {
            sum.kind = SheetCell::Quantity;
            sum.number = std::round((sum.number + std::round(cell.number * 100) / 100) * 100) / 100;
        }
    }

    struct Concept {
        qint64 key;
        bool quantity;
    };
    bool salarioDia_;
    QString totales_;
    std::vector<Concept> concepts_;
};

}  // namespace veltra::server::tabulation
