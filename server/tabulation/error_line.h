// An error row is one line of the error report: a message of several lines ("Imposible conectar con
// el servidor ..." and the reason under it) reads as one sentence there.
#pragma once

#include <QString>

namespace veltra::server::tabulation {

QString unaLinea(const QString& message);

}  // namespace veltra::server::tabulation
