// `veltra-appserver serve`'s command line: --db URL, --alias NAME=URL (repeatable),
// --listen HOST:PORT, --tls-cert F --tls-key F, --files DIR, --idle-minutes N, --workers N,
// --trace, --test-functions, --allow-legacy-tls, --help. The PostgreSQL reader role's password comes from the
// environment (VELTRA_PG_READER_PASSWORD), never from the command line that `ps` shows.
// Pure parsing; thread-safe.
#pragma once

#include "server/app/app_config.h"

#include <QStringList>

namespace veltra::server {

class ServeOptions {
  public:
    struct Parsed {
        AppConfig config;
        QString logFormat = QStringLiteral("text");  // --log-format text|json
        bool help = false;
    };
    // args: the words after "serve". Raises veltra::Error with the text to show.
    static Parsed parse(const QStringList& args);
    static QString help();
};

}  // namespace veltra::server
