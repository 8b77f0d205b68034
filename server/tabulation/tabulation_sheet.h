// The tabulation of a run: one row per contract, one column per concept and kind (earnings
// positive, deductions negative, so that a row's concept columns add up to its net pay), a
// quantity column beside each concept that counts days or hours, the totals per row and a final
// "Totales" row, written as a spreadsheet (server/xlsx: amount formats, frozen heading, widths
// that fit, and for a run's register its title block, print set-up and a sheet of subtotals per
// cost centre) and as a CSV file for machines (UTF-8 with a byte order mark, ";" between fields,
// the installation's decimal separator, no thousands separators, texts that a spreadsheet would
// read as a formula guarded). Headings and titles are in the company's language (OutputTexts).
// Each worker leaves its share in the run's folder as a hidden part file, with the run's company,
// source, period and prototype; the run's close merges the parts of every worker in the client's order and
// writes the files once, whatever the number of workers. Amounts are whole cents throughout. Plain values and
// functions on files; the files are written by several threads of their own.
#pragma once

#include "server/tabulation/output_texts.h"
#include "server/tabulation/pay_statement.h"

#include <QDate>
#include <QMap>
#include <QStringList>

namespace veltra::server::tabulation {

struct SheetConcept {
    int codConc = 0;
    QChar tipConc;
    QString nomConc;
    QString unidad;          // of its quantity; empty when it has none
    bool bothKinds = false;  // the same code is also used with the other kind
};

struct SheetRow {
    double codEmpl = 0;
    QString identificacion;  // the employee's identity document (REL_EMPL)
    QString nroCont, apeEmpl, nomEmpl, centroCostos, cargo;
    Cents salarioDia = 0;
    QMap<qint64, Cents> valores;      // concept key -> signed value
    QMap<qint64, double> cantidades;  // concept key -> quantity, for concepts with a unit
    Cents devengos = 0, deducciones = 0;
    Cents neto() const { return devengos - deducciones; }
};

// What a run covers, carried by every part so that the close can name and title the files.
struct SheetRun {
    int codEmpr = 0;
    QDate fecInic, fecFina;
    int origen = 1;       // 0 pre-payroll, 1 accumulated payroll
    int codProt = -1;     // the prototype whose concepts the run left out; -1: none
    QString tiposNomina;  // names of the payroll types
};

// The register's title block, read at the close; a sheet without one writes the bare table.
struct SheetTitle {
    QString empresa, nit, periodo, fuente, prototipo, tiposNomina, fechaProceso;
    bool borrador = false;  // pre-payroll: a draft
    QStringList excluidos;  // "code name" of the concepts the prototype leaves out
    QStringList lines(const OutputTexts& texts) const;
};

class TabulationSheet {
  public:
    explicit TabulationSheet(bool salarioDia = false) : salarioDia_(salarioDia) {}

    void setRun(const SheetRun& run) { run_ = run; }
    const SheetRun& run() const { return run_; }
    void setDecimalSeparator(QChar c) { decimal_ = c; }  // of the CSV's numbers
    void addErrors(int n) { errores_ += n; }
    int errores() const { return errores_; }

    void add(const PayStatement& s, const QString& centroCostos);
    void merge(const TabulationSheet& other);
    int rowCount() const { return int(rows_.size()); }
    const QList<SheetRow>& rows() const { return rows_; }
    const QMap<qint64, SheetConcept>& concepts() const { return concepts_; }
    bool salarioDia() const { return salarioDia_; }
    void sort();  // the client's order: employee, then contract by code point

    // The column headings, in order.
    QStringList headings() const;
    // "Tabulado_<empresa>_<fuente>_<yyyymmdd>-<yyyymmdd>" and the like: the run's files never
    // collide with those of another company, source or period downloaded into the same folder.
    static QString baseName(const QString& prefix, const SheetRun& run);
    // "acumulados" or "prenomina", as file names carry it.
    static QString sourceKey(int origen);
    void setTitle(const SheetTitle& title) { title_ = title; }
    // The company's language for headings, titles and labels (not for file names).
    void setTexts(const OutputTexts& texts) { texts_ = texts; }
    const OutputTexts& texts() const { return texts_; }
    const SheetTitle& title() const { return title_; }
    QString xlsxName() const { return baseName(QStringLiteral("Tabulado"), run_) + QStringLiteral(".xlsx"); }
    QString csvName() const { return baseName(QStringLiteral("Tabulado"), run_) + QStringLiteral(".csv"); }

    // The part file of a worker's range in a run's folder (hidden from the run's file list).
    static QString partPath(const QString& folder, int first, int last);
    void savePart(const QString& path) const;
    static TabulationSheet loadPart(const QString& path);
    // Merges and removes (unless kept) the parts in the folder; answers false when there was none.
    static bool mergeParts(const QString& folder, TabulationSheet& into, bool keep = false);

    // Both raise veltra::Error naming the file when it cannot be written.
    void writeXlsx(const QString& path) const;
    void writeCsv(const QString& path) const;

    // A concept's key, in the columns' order: by code, the earning before the deduction.
    static qint64 conceptKey(int codConc, QChar tipConc);
    // A CSV text field as written: one that starts like a formula ("=", "+", "-", "@", tab,
    // carriage return) gets a leading apostrophe, so no spreadsheet evaluates it. The xlsx stores
    // texts as texts and needs none.
    static QString safeText(const QString& text);

  private:
    // One column of the sheet: a fixed field, a concept's quantity or value, or a total.
    struct Column {
        enum Kind { Text, Whole, Amount, Quantity } kind;
        QString heading;
        double width;
    };
    QList<Column> columns() const;
    void markBothKinds();

    // Concepts ordered by key (code, then kind); rows in the order added until sort().
    bool salarioDia_ = false;
    SheetRun run_;
    SheetTitle title_;
    OutputTexts texts_;
    QChar decimal_ = QLatin1Char(',');
    int errores_ = 0;
    QMap<qint64, SheetConcept> concepts_;
    QList<SheetRow> rows_;
};

}  // namespace veltra::server::tabulation
