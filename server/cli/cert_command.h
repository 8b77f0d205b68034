// `veltra-appserver cert --host NAME`: a self-signed certificate and its private key for a first
// installation (ECDSA P-256; the host names and addresses given as subject alternative names; its
// own authority, so clients trust it by naming it as their CA file). The key file is the server
// user's alone (0600). Answers the exit status.
#pragma once

#include <QStringList>
#include <QTextStream>

namespace veltra::server {

int certCommand(const QStringList& args, QTextStream& out, QTextStream& err);

}  // namespace veltra::server
