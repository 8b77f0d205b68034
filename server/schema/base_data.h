// The rows every installation needs whatever its data: the program master entries of this module
// and the programs it links to. Adding them again changes nothing. Runs on the caller's thread.
#pragma once

#include "server/schema/connection.h"

namespace veltra::schema {

class BaseData {
  public:
    static void ensure(Connection& connection);
};

}  // namespace veltra::schema
