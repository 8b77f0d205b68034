/*
 * Takes the company and permission text apart by the position of its user-type letter, and holds
 * the pointer to the session in force. readCompanyText stores that position, and
 * readPermissionLetters later counts from it, so it needs the position set first.
 */
#include "host/session_context.h"

#include "platform/error.h"
#include "platform/fmt.h"

#include <atomic>

namespace veltra {

namespace {

SessionContext& defaultSession() {
    // Built on the first call, so loading the library constructs no session.
    static SessionContext s;
    return s;
}

std::atomic<SessionContext*> g_current{nullptr};

// The letter at 1-based position i of s, or empty text past its end.
QString letterAt(const QString& s, int i) {
    return i >= 1 && i <= s.size() ? QString(s[i - 1]) : QString();
}

}  // namespace

CompanyText parseCompanyText(const QString& parEmp) {
    CompanyText c;
    qsizetype at = -1;
    // The order of the letters decides, not their place in the text. "12DSSNSS" has no C, so D at
    // index 2 gives position 3, company "12" and permissions S, S, N, S, S.
    for (const QString* letter : {&CgStUsuNor, &CgStUsuSup, &CgStUsuAud}) {
        at = parEmp.indexOf(*letter);
        if (at >= 0) break;
    }
    if (at < 0) return c;
    // The cap keeps the position within qint16.
    c.posTipUs = qint16(qMin<qsizetype>(at + 1, 32767));
    c.codiEmpr = parEmp.left(at);
    c.tipoUsuario = letterAt(parEmp, c.posTipUs);
    c.perMod = letterAt(parEmp, c.posTipUs + 1);
    c.perIns = letterAt(parEmp, c.posTipUs + 2);
    c.perBor = letterAt(parEmp, c.posTipUs + 3);
    c.perCon = letterAt(parEmp, c.posTipUs + 4);
    c.perRep = letterAt(parEmp, c.posTipUs + 5);
    return c;
}

void SessionContext::readCompanyText() {
    if (gStParEmp.isEmpty()) return;
    const CompanyText c = parseCompanyText(gStParEmp);
    // Checked before the first assignment, so a text that is refused leaves the session unchanged.
    if (!c.valid()) throw Error(QStringLiteral("Tipo de Usuario Inválido"));
    gSmPosTipUs = c.posTipUs;
    gStCodiEmpr = c.codiEmpr;
    gStCodiEmprOrg = c.codiEmpr;
    gStTipoUsuario = c.tipoUsuario;
}

void SessionContext::readPermissionLetters() {
    // The stored position is used as it is; the letter is not searched for again in gStParEmp.
    const int p = gSmPosTipUs;
    gStTipoUsuario = letterAt(gStParEmp, p);
    gStParPerMod = letterAt(gStParEmp, p + 1);
    gStParPerIns = letterAt(gStParEmp, p + 2);
    gStParPerBor = letterAt(gStParEmp, p + 3);
    gStParPerCon = letterAt(gStParEmp, p + 4);
    gStParPerRep = letterAt(gStParEmp, p + 5);
}

int SessionContext::companyCode() const {
    return fmt::strToIntDef(gStCodiEmpr, -1);
}

SessionContext& currentSession() {
    SessionContext* s = g_current.load(std::memory_order_acquire);
    return s ? *s : defaultSession();
}

SessionContext* setCurrentSession(SessionContext* s) {
    return g_current.exchange(s, std::memory_order_acq_rel);
}

}  // namespace veltra
