// Where PingServicio may send the server: public addresses only. A name that resolves to a
// loopback, link-local, private, shared, multicast or unspecified address (IPv4 or IPv6) is
// refused, so that users cannot probe the server's own network through it, unless the
// installation lists the host (--ping-allow) because its services live there.
// allow() before the server starts; permitted() is then thread-safe.
#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace veltra::server {

class PingDestination {
  public:
    static void allow(const QStringList& hosts);  // names or addresses, as written in the URL
    // Whether the host (as written in the URL) may be reached: resolved here, every address checked.
    static bool permitted(const QString& host);
    static bool isInternal(const QHostAddress& address);
};

}  // namespace veltra::server
