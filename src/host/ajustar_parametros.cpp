#include "host/ajustar_parametros.h"

#include "platform/text.h"

namespace veltra::host {

namespace {

// Takes the next token from the start of `rest` (trimmed on the way out) and adds it to `tokens`.
void takeToken(QString& rest, QStringList& tokens) {
    const QString trimmedRest = text::trim(rest);
    QString token;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        if (c != QLatin1Char(' ') && c != QLatin1Char('"')) token += c;
        // The trimmed token can only equal the trimmed text once it is at least as long.
        const bool last = token.size() >= trimmedRest.size() && text::trim(token) == trimmedRest;
        if (c == QLatin1Char(' ') || last) {
            tokens << text::trim(token);
            // The token is what the text starts with: the first occurrence is that one.
            if (!token.isEmpty()) rest.remove(rest.indexOf(token), token.size());
            rest = text::trim(rest);
            return;
        }
        if (c == QLatin1Char('"')) {
            rest.remove(0, 1);
            const qsizetype close = rest.indexOf(QLatin1Char('"'));
            // Without a closing quote the token is empty and the text goes on after the dropped
            // character, so that the loop always ends.
            tokens << text::trim(close < 0 ? QString() : rest.left(close));
            rest = text::trim(rest.mid(close + 1));
            return;
        }
    }
    rest.clear();  // only blanks and quotes were left
}

}  // namespace

HyperlinkTokens splitHyperlink(const QString& text) {
    HyperlinkTokens t;
    QString rest = text;
    while (!text::trim(rest).isEmpty()) takeToken(rest, t.params);
    // From the last entry to the first: the condition ends as the first one in list order, and
    // every condition leaves the list.
    for (qsizetype i = t.params.size() - 1; i >= 0; --i) {
        if (text::upper(t.params[i]).startsWith(QLatin1String("AND"))) {
            t.condition = t.params[i];
            t.params.removeAt(i);
        }
    }
    return t;
}

void AjustarParametros(QString& pStParams, SessionContext& s) {
    HyperlinkTokens t = splitHyperlink(pStParams);
    s.gSlParams = std::move(t.params);
    pStParams = t.condition;
}

}  // namespace veltra::host
