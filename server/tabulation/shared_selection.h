// The employee statement of a run, run once for all its workers: the first worker to arrive runs
// it (ContractSelector::selectAll) and leaves the sorted, checked rows in a file of the files
// folder that every server of the database shares; the others take their range from it. Workers in
// the same server take the rows straight from the one that ran the statement, as soon as it has. The file is
// named by the run and a digest of everything the rows depend on (the statement, its parameters, the dates,
// the prototype and the company), so a worker that sends anything else runs its own statement. The files sit
// outside every user's folder, where no server file function reaches, and go when the run closes (forget).
// Thread-safe across threads and servers of one machine: a lock on a file (flock) orders the
// servers' workers; the lock of a worker that died goes with its process.
#pragma once

#include "server/tabulation/contract_selection.h"

namespace veltra::server::tabulation {

class SharedSelection {
  public:
    // folder: the files folder's root. Raises as ContractSelector::select does.
    static ContractSelection select(const QString& folder, int run, db::Connection& reader,
                                    const QString& sql, const TabulationRequest& request, int first, int last,
                                    const SelectionScope& scope);
    // Removes the run's shared selections.
    static void forget(const QString& folder, int run);

    // Where they are kept under the files folder.
    static QString directory(const QString& folder);
};

}  // namespace veltra::server::tabulation
