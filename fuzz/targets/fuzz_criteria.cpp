// What a user types in a criteria cell of the selection dialog, for each kind of field: a
// condition over offered columns with bound values, or a refusal naming the cell. Whatever is
// accepted carries no quote, semicolon or comment of the input into the statement.
#include "qbe/criteria_grammar.h"

#include <cstdint>
#include <cstdlib>

using namespace veltra::qbe;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<OfferedColumn> offered{
        {QStringLiteral("COD_EMPL"), QStringLiteral("A.COD_EMPL"), QStringLiteral("I")},
        {QStringLiteral("NOM_EMPL"), QStringLiteral("B.NOM_EMPL"), QStringLiteral("S")},
        {QStringLiteral("FEC_INGR"), QStringLiteral("A.FEC_INGR"), QStringLiteral("D")}};
    const char* kinds[] = {"S", "D", "M", "I"};
    for (const char* tipo : kinds) {
        CriteriaCompiler c(offered);
        QString sql;
        try {
            sql = c.criterion(text, QLatin1String(tipo), QStringLiteral("A.CAMPO"), QStringLiteral("Campo"));
            sql += c.filter(text, QStringLiteral("B.NOM_EMPL"), QLatin1String(tipo), tipo[0] == 'S',
                            QStringLiteral("Nombre"));
        } catch (const veltra::Error&) {
            continue;
        }
        if (sql.contains(QLatin1Char('\'')) || sql.contains(QLatin1Char(';')) ||
            sql.contains(QLatin1String("--")) || sql.contains(QLatin1String("/*")))
            std::abort();
    }
    return 0;
}
