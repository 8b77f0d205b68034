// What the server keeps about a process run, by the run's session number, in the database so that
// every server of a scale-out sees it: the registration row in GN_RGPRO that the status timer reads
// (created when a worker's first call arrives, advanced by the process function, deleted by the
// client), and the cancellation mark in SV_CANCE.
// Thread-safe: each call works on the connection it is given, on its own thread.
#pragma once

#include "platform/db/connection.h"
#include "server/session/session.h"

namespace veltra::server {

class RunState {
  public:
    // Creates the registration row of the run unless it exists.
    static void registerRun(db::Connection& c, const Session& owner, int run);
    // Adds processed records and shows the last item (and a description when not empty).
    static void advance(db::Connection& c, int run, int company, int processed, double itemCode,
                        const QString& itemName, const QString& description = QString());
    static void setTotal(db::Connection& c, int run, int company, double total);

    static bool cancelled(db::Connection& c, int run);
    static void requestCancel(db::Connection& c, int run, const QString& user);
    static void clearCancel(db::Connection& c, int run);
};

}  // namespace veltra::server
