// The server's log: every Qt message becomes one line on the error output with its level, the
// time (UTC, milliseconds) and the session of the call being served ("-" outside a call), as text
// or as one JSON object per line for a log collector. journald keeps the lines under systemd.
// installEventLog() once, at start; setLogSession() from any request thread (its own value).
#pragma once

#include <QString>

namespace veltra::server {

enum class LogFormat { Text, Json };

// "text" or "json"; false for another name.
bool parseLogFormat(const QString& name, LogFormat& format);
void installEventLog(LogFormat format);
// The session the calling thread serves; 0: none.
void setLogSession(int number);

}  // namespace veltra::server
