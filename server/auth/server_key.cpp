#include "server/auth/server_key.h"

#include "platform/error.h"
#include "server/auth/secret_box.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace veltra::auth {

QByteArray ServerKey::load(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        throw Error(QStringLiteral("No se encontró el archivo de clave del servidor %1").arg(path));
    if ((st.st_mode & 077) != 0)
        throw Error(QStringLiteral("El archivo de clave del servidor %1 es accesible por otros usuarios; "
                                   "sus permisos deben ser 0600")
                        .arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("No fue posible leer el archivo de clave del servidor %1").arg(path));
    const auto key =
        QByteArray::fromBase64Encoding(file.readAll().trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!key || key.decoded.size() != SecretBox::kKeyBytes)
        throw Error(QStringLiteral("El archivo %1 no contiene una clave de servidor válida").arg(path));
    return *key;
}

QByteArray ServerKey::loadOrCreate(const QString& path, bool* created) {
    if (created) *created = false;
    if (QFileInfo::exists(path)) return load(path);
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir)) throw Error(QStringLiteral("No fue posible crear la carpeta %1").arg(dir));
    ::chmod(QFile::encodeName(dir).constData(), 0700);

    QByteArray key(SecretBox::kKeyBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), int(key.size())) != 1)
        throw Error(QStringLiteral("No fue posible obtener datos aleatorios"));
    const QByteArray text = key.toBase64() + '\n';

    // O_EXCL: two servers initialising at once must not overwrite each other's key
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return load(path);
        throw Error(QStringLiteral("No fue posible crear el archivo de clave del servidor %1").arg(path));
    }
    const bool written =
        ::write(fd, text.constData(), size_t(text.size())) == ssize_t(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        QFile::remove(path);
        throw Error(QStringLiteral("No fue posible escribir el archivo de clave del servidor %1").arg(path));
    }
    if (created) *created = true;
    return key;
}

}  // namespace veltra::auth
