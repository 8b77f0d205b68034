// The texts a run writes into its documents (headings, labels, titles), in the company's
// language: the program's plain-text entries of the dictionary (GN_DICCI) for the company's
// COD_LANG, read once per run. A text without a translation stays as written; file names never
// go through it (scripts read them).
// A plain value; tr() is const and safe from any thread once loaded.
#pragma once

#include "platform/db/connection.h"

#include <QHash>
#include <QString>

namespace veltra::server::tabulation {

class OutputTexts {
  public:
    // The company's texts; none when it has no language or the dictionary has no entries for it.
    static OutputTexts load(db::Connection& c, int company, const QString& program);

    QString tr(const QString& text) const { return texts_.value(text, text); }
    bool isEmpty() const { return texts_.isEmpty(); }
    void insert(const QString& original, const QString& translation) { texts_.insert(original, translation); }
    // Payroll type names joined by ", ", each one through the dictionary.
    QString list(const QString& names) const;

  private:
    QHash<QString, QString> texts_;
};

}  // namespace veltra::server::tabulation
