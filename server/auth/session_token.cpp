#include "server/auth/session_token.h"

#include "platform/error.h"

#include <openssl/rand.h>
#include <QByteArray>
#include <QCryptographicHash>

namespace veltra::auth {

QString newSessionToken() {
    QByteArray bytes(32, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), int(bytes.size())) != 1)
        throw Error(QStringLiteral("No fue posible obtener datos aleatorios"));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString sessionTokenDigest(const QString& token) {
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

}  // namespace veltra::auth
