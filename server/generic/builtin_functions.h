// The functions every server answers through Generic: "&Ping", "&SolicitarCancelacion" and
// &CerrarProceso (control), "getIniFile" and "setIniFile" (settings files kept in SV_ARINI per
// program code and differentiator), "GetFileList", "GetFile" and "DeleteServerDir" (run folders),
// and, only when asked for, the test process function "Procesar".
// Registration happens once, before the server starts; the control functions keep a reference to
// the session store, which must outlive the registry. The functions then run on any request
// thread, each on that thread's database connection.
#pragma once

#include "server/generic/generic_registry.h"

namespace veltra::server {

class SessionStore;

void registerControlFunctions(GenericRegistry& registry, SessionStore& sessions,
                              const QString& serverVersion);
void registerIniFunctions(GenericRegistry& registry);
void registerFileFunctions(GenericRegistry& registry);
// "ActualizarConsecutivo": the next number of a document's consecutive (consecutive_functions.cpp).
void registerConsecutiveFunctions(GenericRegistry& registry);
// The process function the engine's tests run: see test_process_function.cpp.
void registerTestProcessFunction(GenericRegistry& registry, const QString& name = QStringLiteral("Procesar"));

}  // namespace veltra::server
