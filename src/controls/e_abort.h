// EAbort: the platform's silent exception. A handler raises it to abandon the operation that is
// running (a field assignment, a post); whoever catches it stops quietly, without a message,
// since the handler has already told the user why.
// A plain exception value; any thread.
#pragma once

#include "platform/error.h"

namespace veltra::controls {

class EAbort : public Error {
  public:
    EAbort() : Error(QStringLiteral("Operation aborted")) {}
};

}  // namespace veltra::controls
