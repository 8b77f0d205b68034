// What one statement of a PostgreSQL reader role may use on the database server: memory for each
// sort or hash (work_mem) and temporary files (temp_file_limit), set on every reader login role as
// ReaderAccess prepares it, so that each of its sessions starts with them. temp_file_limit only a
// superuser may change; work_mem a session may change itself, so it only bounds a statement that
// cannot call set_config.
#pragma once

namespace veltra::server {

struct ReaderBounds {
    int workMemMb = 32;
    int tempFileMb = 1024;
};

}  // namespace veltra::server
