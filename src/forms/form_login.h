// The login of a process form: its connection set up from the session values (straight to the
// server for "DCOM", through the bridge with Set_Appserver otherwise), ProgramLogin with the
// form's eight values, and the answer read into named values.
// Main thread only: it uses the form's connection.
#pragma once

#include "platform/variant.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace veltra {
class SDCOMConnection;
struct SessionContext;
}  // namespace veltra

namespace veltra::forms {

// The output array of ProgramLogin, by meaning.
struct RespuestaLogin {
    QString driver;        // "ORA", "MSSQL" or "PG"
    QString baseDatos;     // database name
    QString servidorBD;    // database server
    QString mensaje;       // message for the user
    bool bloquea = false;  // the message blocks access
    bool cambiaClave = false;
    bool tieneEmpresas = false;
    QString codigosEmpresa;  // comma-separated
    QString nombresEmpresa;  // comma-separated, same order
    QString versionServidor;
    QString fechaServidor;
    QString textoEmpresa;  // the server's company and permission text
    qint32 sesion = 0;
    QString formatoFecha;       // short date format
    std::optional<int> hilos;   // worker threads, when the answer has it
    std::optional<bool> traza;  // tracing on, when the answer has it

    static RespuestaLogin leer(const VariantArray& answer);
};

class FormLogin {
  public:
    // Points the connection at the session's server and connects; raises on failure.
    static void conectar(SDCOMConnection& conn, const SessionContext& s);
    // ProgramLogin with [alias, user, password, user type, company, program, address, protocol];
    // a refusal raises "Error al iniciar sesión: " followed by the server's text.
    static VariantArray iniciarSesion(SDCOMConnection& conn, const SessionContext& s);
};

}  // namespace veltra::forms
