// The server object's methods on the wire: ProgramLogin and Set_Appserver (no session needed),
// BuscarFechaServidor, AsignaEmpresa, ActualizarSalidas, EjecutarSQL, DiviPol,
// BuscarPathProgramaArreglo, Procesar and Generic. A worker's "<%__SESSIONID%>" must name a run of
// the caller's user and company; its first call registers the run in GN_RGPRO.
// Register before the server starts; the handlers are then safe on any request thread.
#pragma once

#include "server/generic/generic_registry.h"
#include "server/http/method_registry.h"
#include "server/session/login_service.h"

namespace veltra::server {

class RunFolderStore;

struct ServerMethodsSetup {
    SessionStore& sessions;
    LoginService& login;
    const GenericRegistry& generic;
    const RunFolderStore* folders = nullptr;
};

class ServerMethods {
  public:
    static void registerAll(MethodRegistry& methods, const ServerMethodsSetup& setup);
    // The session the validator stored in a call's context; raises when there is none.
    static const Session& sessionOf(const CallContext& ctx);
};

}  // namespace veltra::server
