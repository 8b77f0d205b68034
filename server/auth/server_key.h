// The server key: 32 random bytes that protect the stored mailbox passwords. It lives in a file
// of its own (base64, one line) under the server's data folder, created by init with rights 0600
// and never built into the program. Servers that share one database must share this file.
// Functions touch only the file named; thread-safe as far as the file system is.
#pragma once

#include <QByteArray>
#include <QString>

namespace veltra::auth {

class ServerKey {
  public:
    // The key of an existing file; raises veltra::Error when it is missing, unreadable, not a key,
    // or readable by anyone but its owner.
    static QByteArray load(const QString& path);
    // Loads the file, or creates it with a new key (0600, its folder 0700) when it does not exist.
    static QByteArray loadOrCreate(const QString& path, bool* created = nullptr);
};

}  // namespace veltra::auth
