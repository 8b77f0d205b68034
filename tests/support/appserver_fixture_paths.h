// Fresh places for the application server fixture's databases and files (see appserver_fixture.h).
// Call from the test's thread.
#pragma once

#include <QString>

namespace veltra::test {

QString freshSqliteFile(const QString& name);
QString freshPostgresDatabase(QString* reason);
QString sqliteTemplateFile();

}  // namespace veltra::test
