// The retry of a tabulation run that ended with errors (PendientesProceso, ReintentarProceso): by
// the run's number (RunRecord), for its own user in its company, what is pending (the ranges that
// failed or never started, the mails not sent, and how many of those ranges' data changed since
// their first attempt), and the retry itself: the pending ranges run again as their workers did
// (same parameters, statement and file names, into the run's folder), the mails not yet accepted
// by the SMTP server sent, and the run closed again as a whole. A pending range whose movements
// changed stops the retry unless the caller allows it: the run's files would mix two states of the
// payroll. One call runs the whole retry, on its request thread.
#pragma once

#include "server/generic/generic_registry.h"
#include "server/tabulation/tabulation_run.h"

#include <functional>

namespace veltra::server::tabulation {

class RunRetry {
  public:
    // Writes the run's files from its parts in its folder, as the close of a run does.
    using CloseFolder = std::function<void(GenericContext& ctx, int session, const QString& folder)>;

    // [run, "C" to compare the pending ranges' data]: the counts, in a packed list
    // (protocol/run_retry.h).
    static GenericResult pending(GenericContext& ctx, const VariantArray& input,
                                 const TabulationEnvironment& env);
    // [run, "S" to go on over changed data].
    static GenericResult retry(GenericContext& ctx, const VariantArray& input,
                               const TabulationEnvironment& env, const CloseFolder& close);
};

}  // namespace veltra::server::tabulation
