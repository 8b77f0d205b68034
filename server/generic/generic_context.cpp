#include "server/generic/generic_context.h"

#include "platform/db/thread_connections.h"
#include "platform/error.h"
#include "server/files/run_folder_store.h"
#include "server/generic/run_state.h"

namespace veltra::server {

db::Connection& GenericContext::connection() const {
    return db::threadConnection(session.databaseUrl);
}

QString GenericContext::createRunFolder() const {
    if (!folders) throw Error(QStringLiteral("El servidor no tiene carpeta de archivos"));
    return folders->create(connection(), session.user, runNumber, session.program);
}

bool GenericContext::cancelled() const {
    return RunState::cancelled(connection(), runNumber);
}

void GenericContext::advance(int processed, double itemCode, const QString& itemName,
                             const QString& description) const {
    RunState::advance(connection(), runNumber, session.company, processed, itemCode, itemName, description);
}

}  // namespace veltra::server
