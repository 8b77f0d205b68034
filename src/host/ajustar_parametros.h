// The hyperlink parameter the host passes: tokens separated by blanks, a token between double
// quotes kept whole, and an optional selection condition (a token that begins with "AND").
// AjustarParametros splits it into the session's parameter list and leaves the condition in the
// parameter itself.
// Pure apart from the session it writes; main thread, like the load that calls it.
#pragma once

#include "host/session_context.h"

#include <QString>
#include <QStringList>

namespace veltra::host {

// The longest hyperlink parameter the host sends.
inline constexpr int kMaxHyperlinkLength = 32767;

struct HyperlinkTokens {
    QStringList params;  // every token but the conditions, in their order
    QString condition;   // the first token, in list order, that begins with "AND"; empty when none
};

// The tokens of a hyperlink parameter (see AjustarParametros).
HyperlinkTokens splitHyperlink(const QString& text);

// A new parameter list becomes s.gSlParams with the tokens of pStParams, and pStParams becomes
// the condition (empty when it has none).
void AjustarParametros(QString& pStParams, SessionContext& s);

}  // namespace veltra::host
