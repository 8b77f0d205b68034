// The tabulation of a run: one row per contract, one column per concept (earnings positive,
// deductions negative, so that a row's concept columns add up to its net pay), the totals per
// row and a final "Totales" row, written as a spreadsheet (libxlsxwriter) and as a CSV file
// (UTF-8 with a byte order mark, ";" between fields, "." for decimals).
// Each worker leaves its share in the run's folder as a hidden part file; the run's close merges
// the parts of every worker in the client's order and writes the two files once, whatever the
// number of workers. Plain values and functions on files; one thread per call.
#pragma once

#include "server/tabulation/pay_statement.h"

#include <QMap>
#include <QStringList>

namespace veltra::server::tabulation {

struct SheetConcept {
    int codConc = 0;
    QChar tipConc;
    QString nomConc;
};

struct SheetRow {
    double codEmpl = 0;
    QString nroCont, apeEmpl, nomEmpl, centroCostos, cargo;
    double salarioDia = 0;
    QMap<QString, double> valores;  // concept column key -> signed value
    double devengos = 0, deducciones = 0;
    double neto() const { return devengos - deducciones; }
};

class TabulationSheet {
  public:
    static inline const QString kXlsx = QStringLiteral("Tabulado.xlsx");
    static inline const QString kCsv = QStringLiteral("Tabulado.csv");

    explicit TabulationSheet(bool salarioDia = false) : salarioDia_(salarioDia) {}

    void add(const PayStatement& s, const QString& centroCostos);
    void merge(const TabulationSheet& other);
    int rowCount() const { return int(rows_.size()); }
    const QList<SheetRow>& rows() const { return rows_; }
    const QMap<QString, SheetConcept>& concepts() const { return concepts_; }
    bool salarioDia() const { return salarioDia_; }
    void sort();  // the client's order: identification, then contract by code point

    // The column headings, in order.
    QStringList headings() const;
    // The part file of a worker's range in a run's folder (hidden from the run's file list).
    static QString partPath(const QString& folder, int first, int last);
    void savePart(const QString& path) const;
    static TabulationSheet loadPart(const QString& path);
    // Merges and removes the parts in the folder; answers false when there was none.
    static bool mergeParts(const QString& folder, TabulationSheet& into);

    // Both raise veltra::Error naming the file when it cannot be written.
    void writeXlsx(const QString& path) const;
    void writeCsv(const QString& path) const;

    static QString conceptKey(int codConc, QChar tipConc);

  private:
    bool salarioDia_ = false;
    QMap<QString, SheetConcept> concepts_;  // ordered by key: concept code, then kind
    QList<SheetRow> rows_;
};

}  // namespace veltra::server::tabulation
