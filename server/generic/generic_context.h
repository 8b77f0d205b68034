// What a function reached through Generic knows about its call: the caller's session (user,
// company, user type, program, database), the run it works for (the worker's "<%__SESSIONID%>",
// checked to be a run of the same user and company, or the caller's own session number), and
// helpers for the run: the database connection of this thread, a new run folder for files the
// client will download, progress in the registration row, and the cancellation mark.
// One context per call, used on its request thread only.
#pragma once

#include "platform/db/connection.h"
#include "server/session/session.h"

namespace veltra::server {

class RunFolderStore;

struct GenericContext {
    Session session;
    int runNumber = 0;
    QString function;
    const RunFolderStore* folders = nullptr;

    QString databaseUrl() const { return session.databaseUrl; }
    db::Connection& connection() const;  // read-write, this thread's
    // A folder registered for this user and run; answers its absolute path.
    QString createRunFolder() const;
    bool cancelled() const;
    void advance(int processed, double itemCode, const QString& itemName,
                 const QString& description = QString()) const;
};

}  // namespace veltra::server
