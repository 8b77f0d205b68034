// Joins PDF documents into one, their pages in the order given (qpdf copies each page with what it
// uses). Large joins go in blocks on several threads, each block a document of its own, and the
// blocks are then joined in order: the result is the one a single pass gives.
// Plain functions; safe from any thread.
#pragma once

#include <QString>
#include <QStringList>

namespace veltra::report {

// Writes the pages of files, in order, to path; raises veltra::Error naming the file that could
// not be read or written. Leaves nothing at path on failure.
void mergePdfFiles(const QStringList& files, const QString& path, int blockFiles = 400);

}  // namespace veltra::report
