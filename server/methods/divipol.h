// DiviPol: the names of a political division, [country, department, municipality, locality]
// codes in, one name per code out, in the same order: the country from gn_paise, the others from
// gn_divip at their level. An unknown code gives "NO EXISTE"; a locality 0 gives an empty name.
// DiviPol(var codes, var names, var error) on the wire answers 0 with the names, or 1 with the
// error text. Thread-safe: works on the connection it is given; register before the server starts.
#pragma once

#include "platform/db/connection.h"

namespace veltra::server {

class MethodRegistry;

class DiviPol {
  public:
    static inline const QString kNoExiste = QStringLiteral("NO EXISTE");
    // Raises veltra::Error for codes that are not numbers or more than four of them.
    static VariantArray names(db::Connection& c, const VariantArray& codes);
};

// Adds the session method DiviPol, answering from the caller's database.
void registerDiviPol(MethodRegistry& methods);

}  // namespace veltra::server
