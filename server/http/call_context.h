// What a method handler knows about the call it serves: the method name, the client's address,
// the bearer token, the database URL to work on (the session's), what the session validator
// found, and where a login leaves the new session token and a provider its packet.
// One context per call, used on the request thread only.
#pragma once

#include "platform/data/packet.h"

#include <QList>
#include <QMap>
#include <QString>
#include <any>
#include <optional>

namespace veltra::server {

struct CallContext {
    QString method;
    QString clientAddress;
    QString token;        // from "Authorization: Bearer", empty when none was sent
    QString databaseUrl;  // the server's default; a validator may set the session's
    std::any session;     // whatever the validator stores for the handlers
    // The companies whose rows the call's read-only statements may see (set by the validator);
    // none: no company row.
    std::optional<QList<int>> companies;

    // Arguments of the request that travelled as packets, by position.
    QMap<int, data::Packet> packetArgs;
    // Set by a handler whose result is a packet (it then travels as "r").
    std::optional<data::Packet> packetResult;
    // Set by a successful login: sent back as "t".
    QString newToken;
};

}  // namespace veltra::server
