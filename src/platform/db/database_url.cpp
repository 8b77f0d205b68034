#include "platform/db/database_url.h"

#include "platform/error.h"

#include <QUrl>

namespace veltra::db {

DatabaseUrl DatabaseUrl::parse(const QString& text) {
    DatabaseUrl u;
    if (text.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        u.engine = Engine::SQLite;
        u.path = text.mid(7);
        if (u.path.startsWith(QLatin1String("//"))) u.path = u.path.mid(2);
        if (u.path.isEmpty())
            throw Error(QStringLiteral("Falta el archivo de la base de datos en la URL \"%1\"").arg(text));
        return u;
    }
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("postgresql") || scheme == QLatin1String("postgres"))) {
        u.engine = Engine::PostgreSQL;
        u.host = url.host().isEmpty() ? QStringLiteral("127.0.0.1") : url.host();
        u.port = url.port(5432);
        u.user = url.userName();
        u.password = url.password();
        u.database = url.path().mid(1);
        if (u.database.isEmpty())
            throw Error(
                QStringLiteral("Falta el nombre de la base de datos en la URL \"%1\"").arg(u.display()));
        return u;
    }
    throw Error(
        QStringLiteral("URL de base de datos no válida: se espera sqlite:/ruta/archivo.db o "
                       "postgresql://usuario@servidor:puerto/base"));
}

QString DatabaseUrl::toString() const {
    if (engine == Engine::SQLite) return QStringLiteral("sqlite:") + path;
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setHost(host);
    url.setPort(port);
    url.setUserName(user);
    url.setPassword(password);
    url.setPath(QLatin1Char('/') + database);
    return url.toString();
}

QString DatabaseUrl::display() const {
    DatabaseUrl copy = *this;
    copy.password.clear();
    return copy.toString();
}

}  // namespace veltra::db
