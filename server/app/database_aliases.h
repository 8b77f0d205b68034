// The databases a server answers for, by the alias a login names: each --alias NAME=URL, matched
// without regard to case; without any --alias every login goes to the --db database. Each has a
// key that session tokens carry (the alias in upper case; "_" for the lone default) and, on
// PostgreSQL, the URL of the reader role clients' statements run as.
// Built before the server starts; then read-only and thread-safe.
#pragma once

#include "server/session/login_service.h"

#include <QList>
#include <optional>

namespace veltra::server {

class DatabaseAliases {
  public:
    struct Entry {
        QString key;
        QString url;
        QString readerUrl;  // empty: the url, read-only (SQLite)
    };

    DatabaseAliases& setDefault(const QString& url);
    // Raises veltra::Error for a name that is not letters, digits, "_" or "-", or a repeated one.
    DatabaseAliases& add(const QString& name, const QString& url);
    DatabaseAliases& setReaderUrl(const QString& key, const QString& readerUrl);

    std::optional<DatabaseTarget> forLogin(const QString& alias) const;
    const Entry* byKey(const QString& key) const;
    const QList<Entry>& entries() const;  // the aliases, or the default alone

  private:
    QString default_;
    QList<Entry> aliases_;
    mutable QList<Entry> defaultOnly_;
};

}  // namespace veltra::server
