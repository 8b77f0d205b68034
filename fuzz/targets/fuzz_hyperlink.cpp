// The selection condition a host hands over with a hyperlink: accepted as bound terms over the
// dataset's fields or refused; an accepted one names only those fields and parameters.
#include "qbe/hyperlink_condition.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    static const QStringList fields{QStringLiteral("COD_EMPL"), QStringLiteral("NOM_EMPL"),
                                    QStringLiteral("FEC_INGR")};
    const auto c = veltra::qbe::parseHyperlinkCondition(text, fields);
    // nothing of the input's own text but field names may reach the statement
    if (c && (c->clause.contains(QLatin1Char('\'')) || c->clause.contains(QLatin1Char(';')))) std::abort();
    return 0;
}
