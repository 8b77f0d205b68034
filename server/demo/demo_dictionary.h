// The demo's languages and translation service: Spanish (1) and English (2), the English
// dictionary of the module's program (every text of the payments tabulation form, its dialogs
// and its data module's field labels), and the GN_WEBSE row of the translation service ("EML")
// at the application server's own /soap/IVWsZorvi, an address without host so that clients
// reach it through the server they are connected to (HTTP or HTTPS alike).
// Runs inside the demo's transaction, on its connection's thread.
#pragma once

#include "platform/db/connection.h"

#include <QVariantList>

namespace veltra::demo {

constexpr int kSpanish = 1;
constexpr int kEnglish = 2;
inline const QString kDictionaryProgram = QStringLiteral("VNmVadar");
inline const QString kTranslationServicePath = QStringLiteral("/soap/IVWsZorvi");

// `audit` is the ACT_USUA, ACT_HORA, ACT_ESTA triple of the demo's rows.
void insertDemoLanguages(db::Connection& connection, const QVariantList& audit);

struct DictionaryEntry {
    const char* kind;  // "texto", "campo" or "etiqueta"
    const char* original;
    const char* translation;
};
// The English dictionary of the module's program, in its insertion order.
const QList<DictionaryEntry>& englishDictionary();

}  // namespace veltra::demo
