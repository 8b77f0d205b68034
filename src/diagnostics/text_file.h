// Writing a log text to a file in UTF-8: the folder is created when missing and, when appending
// to an existing file, the new text follows the old one after a line break, so that runs are
// separated by one empty line. Pure file functions; safe from any thread on different files.
#pragma once

#include <QString>

namespace veltra::diagnostics {

// Raises veltra::Error naming the file when it cannot be read or written.
void writeTextFile(const QString& path, const QString& text, bool append);

// A composed path with every run of doubled separators reduced to one; a leading double
// separator of a network path is kept.
QString collapseSeparators(const QString& path);

}  // namespace veltra::diagnostics
