// The named providers of the server: "DtsPTemporal", "DtsPNmVadar", "DtsPGnUsuar", "DtsPExiste"
// (the client's statement, read-only), "DtsGnEmpre", "DtsPNmTprot", "DtsPGnRgpro", "DtsPGnDloge"
// (the server's own statement with the client's parameters), and the notes providers
// "DtsPGnNotas", "DtsPGnNfile" and "DtsPGnConot" with their main tables for applied changes,
// whose audit columns (ACT_USUA, ACT_HORA, ACT_ESTA) the server fills.
// Threading: registration runs once, on the starting thread, before the server answers; the
// registry owns the providers it is given. The providers then run on any request thread, each
// call on that thread's connection; fillAuditColumns touches only the change it is handed.
#pragma once

#include "server/providers/provider_registry.h"

namespace veltra::server {

class Catalog {
  public:
    static void registerProviders(ProviderRegistry& providers);
    // The audit hook the written providers share (also for providers added by others).
    static void fillAuditColumns(const ProviderCall& call, RowChange& change);
};

}  // namespace veltra::server
