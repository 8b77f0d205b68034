// The numbers of the notes of one form (GN_NOTAS.RMT_NOTA), issued by the server one at a time:
// a counter row per form in GN_NUNOT is created or advanced and read back in one statement, so
// that two users saving a note on the same form at the same moment never get the same number.
// A new counter starts after the highest number the form's notes already have.
// Stateless; runs on the calling thread's connection.
#pragma once

#include "platform/db/connection.h"

namespace veltra::server::notes {

class NoteNumber {
  public:
    // The next number of the form (its name is compared trimmed), taken by user. Raises veltra::Error.
    static int next(db::Connection& c, const QString& form, const QString& user);
};

}  // namespace veltra::server::notes
