// Session tokens: 256 random bits from OpenSSL's RAND_bytes, written as unpadded base64url (43
// characters). The database keeps only a token's SHA-256 (64 hex digits), so a copy of the tables
// opens no session. Thread-safe.
#pragma once

#include <QString>

namespace veltra::auth {

QString newSessionToken();                         // raises veltra::Error when the random source fails
QString sessionTokenDigest(const QString& token);  // lower-case hex SHA-256 of the token's text

}  // namespace veltra::auth
