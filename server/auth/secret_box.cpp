#include "server/auth/secret_box.h"

#include "platform/error.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <memory>

namespace veltra::auth {

namespace {

constexpr char kVersion = 1;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
constexpr QChar kMarker = QChar(0x60);  // the grave accent

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

unsigned char* u(QByteArray& b) {
    return reinterpret_cast<unsigned char*>(b.data());
}
const unsigned char* u(const QByteArray& b) {
    return reinterpret_cast<const unsigned char*>(b.constData());
}

}  // namespace

SecretBox::SecretBox(const QByteArray& key) : key_(key) {
    if (key_.size() != kKeyBytes) throw Error(QStringLiteral("La clave del servidor no tiene 32 bytes"));
}

QByteArray SecretBox::seal(const QByteArray& plain, const QByteArray& context) const {
    QByteArray nonce(kNonceBytes, Qt::Uninitialized);
    if (RAND_bytes(u(nonce), kNonceBytes) != 1)
        throw Error(QStringLiteral("No fue posible obtener datos aleatorios"));
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    QByteArray cipher(plain.size(), Qt::Uninitialized);
    QByteArray tag(kTagBytes, Qt::Uninitialized);
    int len = 0;
    bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
              EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, u(key_), u(nonce)) == 1;
    if (ok && !context.isEmpty())
        ok = EVP_EncryptUpdate(ctx.get(), nullptr, &len, u(context), int(context.size())) == 1;
    if (ok && !plain.isEmpty())
        ok = EVP_EncryptUpdate(ctx.get(), u(cipher), &len, u(plain), int(plain.size())) == 1;
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), u(cipher) + plain.size(), &len) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, u(tag)) == 1;
    if (!ok) throw Error(QStringLiteral("No fue posible proteger el dato"));
    return QByteArray(1, kVersion) + nonce + cipher + tag;
}

std::optional<QByteArray> SecretBox::open(const QByteArray& sealed, const QByteArray& context) const {
    if (sealed.size() < 1 + kNonceBytes + kTagBytes || sealed.at(0) != kVersion) return std::nullopt;
    const QByteArray nonce = sealed.mid(1, kNonceBytes);
    const QByteArray cipher = sealed.mid(1 + kNonceBytes, sealed.size() - 1 - kNonceBytes - kTagBytes);
    QByteArray tag = sealed.right(kTagBytes);
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    QByteArray plain(cipher.size(), Qt::Uninitialized);
    int len = 0;
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, u(key_), u(nonce)) == 1;
    if (ok && !context.isEmpty())
        ok = EVP_DecryptUpdate(ctx.get(), nullptr, &len, u(context), int(context.size())) == 1;
    if (ok && !cipher.isEmpty())
        ok = EVP_DecryptUpdate(ctx.get(), u(plain), &len, u(cipher), int(cipher.size())) == 1;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, u(tag)) == 1 &&
         EVP_DecryptFinal_ex(ctx.get(), u(plain) + cipher.size(), &len) == 1;
    if (!ok) return std::nullopt;
    return plain;
}

QString SecretBox::protectMailPassword(const QString& plain) const {
    return QString(kMarker) + QString::fromLatin1(seal(plain.toUtf8(), kMailPasswordContext).toBase64());
}

std::optional<QString> SecretBox::unprotectMailPassword(const QString& stored) const {
    if (!isProtected(stored)) return stored;
    const auto bytes =
        QByteArray::fromBase64Encoding(stored.mid(1).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes) return std::nullopt;
    const auto plain = open(*bytes, kMailPasswordContext);
    if (!plain) return std::nullopt;
    return QString::fromUtf8(*plain);
}

bool SecretBox::isProtected(const QString& stored) {
    return stored.startsWith(kMarker);
}

}  // namespace veltra::auth
