#include "server/session/run_owner.h"

namespace veltra::server {

namespace {

std::optional<Session> ownerOf(SessionStore& sessions, const Session& caller, int run) {
    if (run <= 0) return std::nullopt;
    if (run == caller.number) return caller;
    std::optional<Session> s = sessions.byNumber(caller.databaseUrl, run);
    if (s && s->user.compare(caller.user, Qt::CaseInsensitive) != 0) return std::nullopt;
    return s;
}

}  // namespace

bool RunOwner::sameUser(SessionStore& sessions, const Session& caller, int run) {
    return ownerOf(sessions, caller, run).has_value();
}

bool RunOwner::sameUserAndCompany(SessionStore& sessions, const Session& caller, int run) {
    const std::optional<Session> s = ownerOf(sessions, caller, run);
    return s && s->company == caller.company;
}

}  // namespace veltra::server
