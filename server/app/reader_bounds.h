// What one statement of the PostgreSQL reader role may use on the database server: memory for
// each sort or hash (work_mem) and temporary files (temp_file_limit), set on the role so that
// every session of it starts with them. temp_file_limit only a superuser may change; work_mem a
// session may change itself, so it only bounds a statement that cannot call set_config.
// Applied to each reader login role as it is prepared (ReaderAccess), with the owner's connection.
#pragma once

#include <QString>

namespace veltra::db {
class Connection;
}

namespace veltra::server {

struct ReaderBounds {
    int workMemMb = 32;
    int tempFileMb = 1024;

    void apply(db::Connection& owner, const QString& role, const QString& database) const;
};

}  // namespace veltra::server
