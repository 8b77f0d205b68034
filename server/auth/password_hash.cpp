/*
 * Makes and checks the stored texts of login passwords. hash() draws a salt, derives the key and
 * joins the four parts with "$"; verify() and needsRehash() read them back through parse().
 * verify() derives again with the stored count, so older texts keep working when the default is
 * raised.
 */
#include "server/auth/password_hash.h"

#include "platform/error.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <QByteArray>
#include <QStringList>

namespace veltra::auth {

namespace {

constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
const QString kScheme = QStringLiteral("pbkdf2-sha256");

QByteArray derive(const QString& password, const QByteArray& salt, int iterations) {
    const QByteArray pw = password.toUtf8();
    QByteArray out(kHashBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()),
                          iterations, EVP_sha256(), kHashBytes,
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw Error(QStringLiteral("No fue posible calcular el resumen de la clave"));
    return out;
}

struct Parsed {
    int iterations = 0;
    QByteArray salt, hash;
};

bool parse(const QString& stored, Parsed& p) {
    const QStringList parts = stored.split(QLatin1Char('$'));
    // Base64 has no "$" in its alphabet, so a well-formed text splits into exactly four parts.
    if (parts.size() != 4 || parts[0] != kScheme) return false;
    bool ok = false;
    p.iterations = parts[1].toInt(&ok);
    // The upper bound also caps the work that a stored text can demand of verify().
    if (!ok || p.iterations < PasswordHash::kMinIterations || p.iterations > PasswordHash::kMaxIterations)
        return false;
    const auto salt =
        QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash =
        QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The exact hash length matters: verify() compares kHashBytes bytes and would read past the
    // end of a shorter one. Salts from 8 bytes up are accepted, though hash() writes 16.
    if (!salt || !hash || salt.decoded.size() < 8 || hash.decoded.size() != kHashBytes) return false;
    p.salt = *salt;
    p.hash = *hash;
    return true;
}

}  // namespace

QString PasswordHash::hash(const QString& password, int iterations) {
    if (iterations < kMinIterations || iterations > kMaxIterations)
        throw Error(QStringLiteral("Número de iteraciones fuera de rango: %1").arg(iterations));
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
        throw Error(QStringLiteral("No fue posible obtener datos aleatorios"));
    const QByteArray h = derive(password, salt, iterations);
    // The salt takes 24 characters and the hash 44, so with 120000 iterations the text is 90
    // characters long.
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(h.toBase64()));
}

bool PasswordHash::verify(const QString& password, const QString& stored) {
    Parsed p;
    if (!parse(stored, p)) return false;
    const QByteArray h = derive(password, p.salt, p.iterations);
    return CRYPTO_memcmp(h.constData(), p.hash.constData(), kHashBytes) == 0;
}

bool PasswordHash::needsRehash(const QString& stored, int iterations) {
    Parsed p;
    // A text that cannot be parsed counts as needing a new hash; one with more iterations than
    // asked does not.
    return !parse(stored, p) || p.iterations < iterations;
}

}  // namespace veltra::auth
