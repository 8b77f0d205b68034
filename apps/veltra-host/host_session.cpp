#include "host_session.h"

#include <QCoreApplication>

namespace veltra_host {

QString HostSession::versionText(const QDate& today) {
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty()) version = QStringLiteral("1.0.0");
    return version + QLatin1Char(';') + today.toString(QStringLiteral("dd/MM/yyyy"));
}

}  // namespace veltra_host
