/*
 * Copies the load arguments and the server identity constants into the session, splitting the
 * version text and reducing the hyperlink text on the way. The company text goes in unparsed;
 * SessionContext::readCompanyText takes it apart.
 */
#include "host/load_arguments.h"

#include "host/ajustar_parametros.h"
#include "host/server_identity.h"
#include "platform/text.h"

namespace veltra::host {

ClientVersion splitVersion(const QString& pStParVers) {
    // "4.2;a;b" gives version "4.2" and date "a;b".
    const qsizetype at = pStParVers.indexOf(QLatin1Char(';'));
    if (at < 0) return {pStParVers, QString()};
    return {pStParVers.left(at), pStParVers.mid(at + 1)};
}

void storeLoadArguments(SessionContext& s, const LoadArguments& a) {
    s.gHandleTareas = quintptr(a.pHandle);
    s.gStParSrv = a.pStServer;
    s.gStParUsu = a.pStParUsu;
    s.gStParPas = a.pStParPas;
    s.gStParEmp = a.pStParEmp;
    s.gStParHpv = a.pStParHpv;
    s.gStAliasCnx = a.pStAliasCnx;
    // AjustarParametros rewrites its argument, so it works on the session's copy, after the
    // assignment above; a.pStParHpv keeps the full text.
    if (!text::trim(s.gStParHpv).isEmpty()) AjustarParametros(s.gStParHpv, s);
    s.gStProtocolo = a.pStProtocolo;
    s.gStServerGUID = identityText(ServerGuid);
    s.gStServerName = identityText(ServerName);
    s.gStServerGUIDNet = identityText(ServerGUIDNet);
    s.gStServerNameNet = identityText(ServerNameNet);
    s.gStPublicKeyToken = identityText(PublicKeyToken);
    const ClientVersion v = splitVersion(a.pStParVers);
    s.gStVersionCliente = v.version;
    s.gStFechaCliente = v.date;
}

}  // namespace veltra::host
