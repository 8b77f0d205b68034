// Where a database is, as the server's settings and the tests write it:
//   "sqlite:/path/file.db"                            an SQLite file ("sqlite:///path" too)
//   "postgresql://user[:password]@host:port/dbname"   a PostgreSQL server ("postgres://" too)
// A plain value; thread-safe.
#pragma once

#include <QString>

namespace veltra::db {

enum class Engine { SQLite, PostgreSQL };

struct DatabaseUrl {
    Engine engine = Engine::SQLite;
    QString path;  // SQLite: the database file
    QString host;  // PostgreSQL
    int port = 5432;
    QString user;
    QString password;  // only when the URL carries one
    QString database;

    // Raises veltra::Error for a text of neither form.
    static DatabaseUrl parse(const QString& url);
    QString toString() const;  // the URL again, password included (a key, never for messages)
    QString display() const;   // without the password, fit for messages and logs
};

}  // namespace veltra::db
