// The session a process form opens before it runs anything, without the form: the session values
// the host would pass, the form's connection (straight to the server for "DCOM", through the bridge
// with Set_Appserver otherwise), ProgramLogin with the form's eight values, and what the form reads
// back (the blocking message, the company and permission text, the permission check, the company
// list, the session number, the short date format and the worker count), then the company choice
// (AsignaEmpresa). Closing tells the server that the program ends (ActualizarSalidas).
// Main thread only: it owns the connection that the form would own.
#pragma once

#include "controls/s_dcom_connection.h"
#include "host/session_context.h"
#include "platform/variant.h"
#include "process/program_login.h"

#include <QString>

namespace vnmvadar {

struct SessionValues {
    QString server;       // gStParSrv
    QString protocol;     // gStProtocolo
    QString alias;        // gStAliasCnx
    QString user;         // gStParUsu
    QString password;     // gStParPas
    QString companyText;  // gStParEmp: company and user-type letter
};

class ProgramSession {
  public:
    static inline const QString kPrograma = QStringLiteral("VNmVadar");

    // s is the module's session context (not owned); it becomes the current one while this lives.
    explicit ProgramSession(veltra::SessionContext& s);
    ~ProgramSession();
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;

    // Logs in and chooses the company; raises veltra::Error with the form's message when the
    // server refuses, the user is blocked, lacks the right to run the process or the company.
    void open(const SessionValues& v);
    // ActualizarSalidas; failures are ignored, as on closing the form.
    void close();

    veltra::SDCOMConnection& connection() { return conn_; }
    const veltra::ProgramLoginAnswer& loginAnswer() const { return answer_; }
    int cantHilos() const { return cantHilos_; }
    QString formatoFecha() const { return answer_.shortDateFormat; }

    // The permission letters of the login answer as the form applies them: the entry permission
    // ("S" lets the user in) and whether the accept button stays enabled.
    struct Permisos {
        bool entrada = false;
        bool acepta = false;
        bool auditor = false;
    };
    static Permisos permisos(const veltra::SessionContext& s);

  private:
    void conectar();
    void login();
    void verificarEmpresa();

    veltra::SessionContext& s_;
    veltra::SessionContext* previous_ = nullptr;
    veltra::SDCOMConnection conn_;
    veltra::ProgramLoginAnswer answer_;
    int cantHilos_ = 1;
    bool open_ = false;
};

}  // namespace vnmvadar
