// `serve`'s configuration file: the command line's options, one per line as NAME = VALUE (the
// option's name without "--"; a switch takes true or false), '#' starts a comment, a repeatable
// option (alias, ping-allow) may come on several lines. The file comes from --config FILE, else
// VELTRA_APPSERVER_CONFIG, else the installation's appserver.conf when it exists. Its options go
// before the command line's, and an option given on the command line replaces the file's values
// of it. Raises veltra::Error naming the file and line of what it cannot read.
#pragma once

#include <QStringList>

namespace veltra::server {

class ConfigFile {
  public:
    // args: the words after "serve"; answers them with the file's options ahead.
    static QStringList merge(const QStringList& args);
    // The file's options as command-line words.
    static QStringList read(const QString& file);
    static QString defaultFile();  // empty when there is none
};

}  // namespace veltra::server
