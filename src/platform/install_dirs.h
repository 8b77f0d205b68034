// Where an installed program finds what was installed with it, relative to its own file: programs
// in <prefix>/bin, the module and the suite's libraries in <prefix>/lib/veltra, data in
// <prefix>/share/veltra, configuration in /etc/veltra (prefix /usr; <root>/etc/veltra for <root>/usr)
// or <prefix>/etc/veltra.
// A program run from the build folder is not installed: prefix() is empty and the callers keep
// their build-folder defaults. Pure functions of the program's path; thread-safe.
#pragma once

#include <QString>

namespace veltra::install {

inline constexpr const char* kLibDir = "lib/veltra";
inline constexpr const char* kDataDir = "share/veltra";

QString prefix();     // empty when the running program is not an installed one
QString libDir();     // <prefix>/lib/veltra; empty when not installed
QString dataDir();    // <prefix>/share/veltra; empty when not installed
QString configDir();  // see above; empty when not installed

// The same, for a program file (the running one's is /proc/self/exe) and for a prefix.
QString prefixOf(const QString& programFile);
QString configDirOf(const QString& prefix);

}  // namespace veltra::install
