// The run's statements in one file ("Desprendibles_..."), for printing and archiving. Each worker
// keeps the pages of the statements it drew in the standard fonts (report::SimplePdf pages stand
// on their own), deflated, and leaves them with which contract's statement is in which file as a
// hidden part file of the run's folder, where the close finds them whichever server it runs on;
// the close writes the kept pages of every part in the register's order, a copy of bytes. Without
// them (a statement drawn with the embedded font) the close joins the statements' own files
// instead (report::mergePdfFiles): slower, and rare.
// A worker's book is used by its thread; the close's function reads the parts of one folder.
#pragma once

#include "server/tabulation/tabulation_sheet.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace veltra::server::tabulation {

class StatementBook {
  public:
    // A statement written to file; pages are its SimplePdf pages, or null when it was drawn
    // otherwise.
    void add(double codEmpl, const QString& nroCont, const QString& file, const QList<QByteArray>* pages);
    // Raises veltra::Error naming the file.
    void save(const QString& path) const;

    // The part file of a worker's range in a run's folder (hidden from the run's file list).
    static QString partPath(const QString& folder, int first, int last);
    // Writes every statement of the folder's parts to path in the sheet's row order and removes
    // the parts (unless kept); writes nothing when there is no statement. Raises veltra::Error
    // naming a file.
    static void writeCombined(const QString& folder, const TabulationSheet& sheet, const QString& path,
                              bool keep = false);
    // Removes the folder's parts.
    static void removeParts(const QString& folder);

  private:
    struct Entry {
        double codEmpl = 0;
        QString nroCont, file;
        qint32 first = 0, count = 0;  // its pages in pages_; count 0: drawn otherwise
    };
    QList<Entry> entries_;
    QList<QByteArray> pages_;
};

}  // namespace veltra::server::tabulation
