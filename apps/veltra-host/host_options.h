// The host's command line: --server, --protocol, --alias, --user, --company for the session,
// --module PATH (with --hyperlink TEXT) to open a module straight away, --modules DIR for the
// modules folder. The password is taken as the command-line program takes it: from
// VELTRA_PASSWORD or the first line of --password-file, never from the command line; without
// either the connection dialog asks for it.
// Main thread only.
#pragma once

#include "host_session.h"

#include <QString>
#include <QStringList>

namespace veltra_host {

struct HostOptions {
    HostSession session;
    bool sessionGiven = false;  // --server or --user given: no need to ask before opening
    QString module;             // library to open at start
    QString modulesFolder;
    QString help;  // --help: the text to print, and nothing else to do
};

class HostOptionsParser {
  public:
    // Raises std::runtime_error with the message for the user on a wrong option.
    static HostOptions parse(const QStringList& arguments);
};

}  // namespace veltra_host
