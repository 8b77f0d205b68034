// The rows every installation needs whatever its data: the program master entries of this module
// and the programs it links to. Adding them again changes nothing. Runs on the caller's thread.
#pragma once

#include "platform/db/connection.h"

namespace veltra::schema {

class BaseData {
  public:
    static void ensure(db::Connection& connection);
};

}  // namespace veltra::schema
