// The login of a process form: its connection set up from the session values (straight to the
// server for "DCOM", through the bridge with Set_Appserver otherwise), ProgramLogin with the
// form's eight values (the request and answer positions are process/program_login.h's).
// Main thread only: it uses the form's connection.
#pragma once

#include "platform/variant.h"

#include <QString>

namespace veltra {
class SDCOMConnection;
struct SessionContext;
}  // namespace veltra

namespace veltra::forms {

class FormLogin {
  public:
    // Points the connection at the session's server and connects; raises on failure.
    static void conectar(SDCOMConnection& conn, const SessionContext& s);
    // ProgramLogin with [alias, user, password, user type, company, program, address, protocol];
    // a refusal raises "Error al iniciar sesión: " followed by the server's text.
    static VariantArray iniciarSesion(SDCOMConnection& conn, const SessionContext& s);
};

}  // namespace veltra::forms
