// Whose run a session number is: the caller's own session, or another session (a form's, whose
// workers call in) of the same user, and for a worker's call also of the same company.
// Thread-safe as SessionStore.
#pragma once

#include "server/session/session_store.h"

namespace veltra::server {

class RunOwner {
  public:
    static bool sameUser(SessionStore& sessions, const Session& caller, int run);
    static bool sameUserAndCompany(SessionStore& sessions, const Session& caller, int run);
};

}  // namespace veltra::server
