// `veltra-appserver init --db URL [--demo] [--employees N] [--password P] [--seed S]`: creates
// the schema and the base rows, the server key file when there is none, and with --demo the demo
// data. The demo users' password comes from --password or is generated and printed once.
// Runs on the main thread; writes its messages to the streams it is given.
#pragma once

#include <QStringList>
#include <QTextStream>

namespace veltra::server {

class InitCommand {
  public:
    // args: the words after "init". Answers the process exit code.
    static int run(const QStringList& args, QTextStream& out, QTextStream& err);
    static QString help();
};

}  // namespace veltra::server
