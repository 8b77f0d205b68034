// Where vnmvadar takes the user's password from: the environment variable VELTRA_PASSWORD, the
// first line of a file (--password-file), or a prompt on the terminal that does not echo. Never
// from the command line, which every user of the machine can read.
// Main thread only (the prompt reads the terminal).
#pragma once

#include <QString>

namespace vnmvadar {

class PasswordSource {
  public:
    // Raises veltra::Error when no source gives a password.
    static QString read(const QString& passwordFile, const QString& user);
    // The first line of the file, without its line end; raises when the file cannot be read.
    static QString fromFile(const QString& path);
};

}  // namespace vnmvadar
