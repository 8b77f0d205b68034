// EjecutarSQL: the remote deletes of a run's log and registration, and nothing else. The client
// sends [statement, values in order of appearance]; the statement must be one of the known shapes
// (blanks and letter case aside): the deletes of GN_DLOGE, GN_LOGPR and GN_RGPRO of a company,
// session, user and program. The server runs its own text of that shape with the values bound,
// and only for the caller's company, the caller's user and a session of that user. Anything else
// answers an error and runs nothing. Answers 1 on success, 0 otherwise (the error in args[2]).
// Thread-safe: works on the calling thread's connection.
#pragma once

#include "platform/variant.h"
#include "server/session/session_store.h"

namespace veltra::server {

class EjecutarSql {
  public:
    static int run(SessionStore& sessions, const Session& caller, VariantArray& args);
};

}  // namespace veltra::server
