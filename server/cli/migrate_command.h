// `veltra-appserver migrate --db URL`: brings a database made by an earlier version of the server
// to this version's schema, one migration step at a time (server/schema/migrations.h), and prints
// what each step did. Runs on the main thread; writes its messages to the streams it is given.
#pragma once

#include <QStringList>
#include <QTextStream>

namespace veltra::server {

class MigrateCommand {
  public:
    // args: the words after "migrate". Answers the process exit code.
    static int run(const QStringList& args, QTextStream& out, QTextStream& err);
    static QString help();
};

}  // namespace veltra::server
