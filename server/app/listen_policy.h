// Whether `serve` may answer in plain HTTP where it listens: passwords cross the network in a
// login, so an address other than loopback (127.0.0.0/8, ::1, localhost) needs a certificate, or
// --allow-plain-http for a server behind a proxy that encrypts (and then a warning on every start).
// Pure functions; thread-safe.
#pragma once

#include "server/app/app_config.h"

#include <QString>

namespace veltra::server {

bool isLoopbackHost(const QString& host);

struct ListenCheck {
    QString refusal;  // not empty: the server must not start
    QString warning;  // not empty: it starts, and says so
};
ListenCheck checkListen(const AppConfig& config);

}  // namespace veltra::server
