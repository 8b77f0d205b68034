// libVOpGnFunci.so: the suite's general functions that turn a protected mailbox password back
// into the password. A protected text is a grave accent and the sealed bytes in base64;
// FstGn_Desempaquetar gives the marker and the sealed bytes in hexadecimal, and
// FStGn_DesencriptaClave opens those hexadecimal bytes with the installation's key, read from the
// server's key file (PGnAsignarArchivoClave, by default <VELTRA_ROOT>/server/server.key).
// Answers point into a per-thread buffer that the next call on the same thread overwrites; a
// text that cannot be unpacked or opened gives an empty answer.
#include "platform/suite_library.h"
#include "server/auth/secret_box.h"
#include "server/auth/server_key.h"

#include <QDir>
#include <QMutex>
#include <string>

#define VOP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

QMutex keyFileLock;
QString keyFile;

QString defaultKeyFile() {
    QString root = qEnvironmentVariable("VELTRA_ROOT");
    if (root.isEmpty()) {
        QString data = qEnvironmentVariable("XDG_DATA_HOME");
        if (data.isEmpty()) data = QDir::home().filePath(QStringLiteral(".local/share"));
        root = QDir(data).filePath(QStringLiteral("Veltra"));
    }
    return QDir(root).filePath(QStringLiteral("server/server.key"));
}

QString currentKeyFile() {
    QMutexLocker lock(&keyFileLock);
    return keyFile.isEmpty() ? defaultKeyFile() : keyFile;
}

const char* answer(const QByteArray& text) {
    thread_local std::string buffer;
    // the previous answer may have been a password: overwrite it before it is dropped
    std::fill(buffer.begin(), buffer.end(), '\0');
    buffer.assign(text.constData(), size_t(text.size()));
    return buffer.c_str();
}

}  // namespace

VOP_EXPORT void PGnAsignarArchivoClave(const char* pStArchivo) {
    QMutexLocker lock(&keyFileLock);
    keyFile = pStArchivo ? QString::fromUtf8(pStArchivo) : QString();
}

VOP_EXPORT const char* FstGn_Desempaquetar(const char* pStTexto) {
    const QByteArray text = pStTexto ? QByteArray(pStTexto) : QByteArray();
    if (!text.startsWith('`')) return answer(text);
    const auto sealed = QByteArray::fromBase64Encoding(text.mid(1), QByteArray::AbortOnBase64DecodingErrors);
    if (!sealed) return answer({});
    return answer('`' + sealed.decoded.toHex());
}

VOP_EXPORT const char* FStGn_DesencriptaClave(const char* pStTexto) {
    const QByteArray sealed = QByteArray::fromHex(pStTexto ? QByteArray(pStTexto) : QByteArray());
    if (sealed.isEmpty()) return answer({});
    try {
        const veltra::auth::SecretBox box(veltra::auth::ServerKey::load(currentKeyFile()));
        const std::optional<QByteArray> plain =
            box.open(sealed, veltra::auth::SecretBox::kMailPasswordContext);
        return answer(plain ? *plain : QByteArray());
    } catch (const std::exception&) {
        return answer({});
    }
}
