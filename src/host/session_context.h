// The session context: who is working, against which server and company, with which rights.
// The host's load call fills the raw values, the process form's start derives the user, company,
// user type and permissions from them and completes them with the server's login answer; every
// other part reads them. There is one set per loaded module: the module instance holds a
// SessionContext and makes it the current one while it is loaded.
//
// Threading: written only from the user-interface thread; the process workers read the values
// while a run is under way, during which the user interface does not change them, so no lock
// guards them. The current-session pointer is switched only while no worker runs.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

namespace veltra {

// The user-type letters of the company and permission text.
inline const QString CgStUsuNor = QStringLiteral("C");  // normal user
inline const QString CgStUsuSup = QStringLiteral("D");  // supervisor
inline const QString CgStUsuAud = QStringLiteral("A");  // auditor

// What the company and permission text ("12DSSNSS...") says, read without side effects.
struct CompanyText {
    // 1-based position of the user-type letter; 0 when the text has none of C, D, A
    qint16 posTipUs = 0;
    QString codiEmpr;     // the text before the user-type letter
    QString tipoUsuario;  // the letter itself
    // The permission letters after the user-type letter; empty where the text is too short.
    QString perMod, perIns, perBor, perCon, perRep;
    bool valid() const { return posTipUs > 0; }
};

// Reads a company and permission text: the user-type letter is the first "C" anywhere in it,
// only if there is none the first "D", only then the first "A".
CompanyText parseCompanyText(const QString& parEmp);

struct SessionContext {
    // Values the host passes at load.
    quintptr gHandleTareas = 0;            // the host's task window
    QString gStParSrv;                     // application server computer
    QString gStParUsu;                     // user code as passed
    QString gStParPas;                     // password as passed
    QString gStParEmp;                     // company and permission text; replaced by the server's at login
    QString gStParHpv;                     // hyperlink parameter, reduced to the selection condition
    std::optional<QStringList> gSlParams;  // the other hyperlink tokens; absent for a blank parameter
    QString gStAliasCnx;
    QString gStProtocolo;  // "DCOM", or another text that selects the bridge
    QString gStVersionCliente;
    QString gStFechaCliente;
    QString gStServerGUID, gStServerName;
    QString gStServerGUIDNet, gStServerNameNet, gStPublicKeyToken;

    // Values derived when the form starts.
    QString gStCodiUsuaSys;  // the system user name of the session
    QString gStCodiUsua;
    QString gStPassUsua;
    qint16 gSmPosTipUs = 0;
    QString gStCodiEmpr;     // current company code, decimal
    QString gStCodiEmprOrg;  // the company the host started with
    QString gStTipoUsuario;
    bool gBoParametro = false;
    bool gBoHipervinculo = false;

    // Values of the permission check.
    QString gStParPerMod, gStParPerIns, gStParPerBor, gStParPerCon, gStParPerRep;
    bool gBoUsuaAudi = false;

    // Values of the login answer and of the machine.
    QString gStDriver;  // "ORA", "MSSQL" or "PG"
    QString gStSrvDB, gStNomDB;
    qint32 gInSessionID = 0;
    QString gStDirIP;
    QString gStNombProg;
    std::optional<QStringList> gSlDigiFlag;  // flag codes of the program, upper case and trimmed

    // Derived forms.

    // Reads gStParEmp into gSmPosTipUs, gStCodiEmpr, gStCodiEmprOrg and gStTipoUsuario; an empty
    // text changes nothing. Raises veltra::Error "Tipo de Usuario Inválido" when the text has
    // none of the user-type letters.
    void readCompanyText();
    // Copies the five permission letters that follow position gSmPosTipUs of gStParEmp (empty
    // where the text is too short) and gives gStTipoUsuario the letter at that position.
    void readPermissionLetters();
    // gStCodiEmpr as a number; -1 when it is not a decimal integer.
    int companyCode() const;
    bool isNormalUser() const { return gStTipoUsuario == CgStUsuNor; }
    bool isSupervisor() const { return gStTipoUsuario == CgStUsuSup; }
    bool isAuditor() const { return gStTipoUsuario == CgStUsuAud; }
    // "DCOM" connects straight to the server; any other protocol goes through the bridge.
    bool usesBridge() const { return gStProtocolo != QLatin1String("DCOM"); }
};

// The session of the module in force: the one installed with setCurrentSession, else a
// process-wide default set (all values empty, as at library load).
SessionContext& currentSession();
// Installs s (not owned; nullptr returns to the default set) and answers the one it replaces.
SessionContext* setCurrentSession(SessionContext* s);

}  // namespace veltra
