// Protected secrets (the users' mailbox passwords): AES-256-GCM under the server key, a fresh
// 12-byte nonce per seal. The sealed form is a version byte, the nonce, the cipher text and the
// 16-byte tag; a stored mail password is a grave accent followed by that form in base64. Opening
// refuses any change to the sealed bytes or to the context they were sealed for.
// A SecretBox holds only its key; its const methods may be called from several threads.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace veltra::auth {

class SecretBox {
  public:
    static constexpr int kKeyBytes = 32;
    // The context a mailbox password is sealed for; a text sealed for another use does not open.
    static inline const QByteArray kMailPasswordContext = QByteArrayLiteral("veltra:GN_USUAR.PAS_MBOX");

    explicit SecretBox(const QByteArray& key);  // raises veltra::Error unless 32 bytes

    QByteArray seal(const QByteArray& plain, const QByteArray& context = {}) const;
    std::optional<QByteArray> open(const QByteArray& sealed, const QByteArray& context = {}) const;

    // The stored text of a mailbox password: "`" + base64 of the sealed bytes.
    QString protectMailPassword(const QString& plain) const;
    // The password of a stored text: a text without the grave accent is a password kept as it is;
    // a protected text that does not open gives nothing.
    std::optional<QString> unprotectMailPassword(const QString& stored) const;
    static bool isProtected(const QString& stored);

  private:
    QByteArray key_;
};

}  // namespace veltra::auth
