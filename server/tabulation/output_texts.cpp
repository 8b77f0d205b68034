/*
 * Reads a program's text translations in the company's language into a table, through which list
 * then passes comma-separated names.
 */
#include "server/tabulation/output_texts.h"

#include "platform/error.h"

#include <QStringList>

namespace veltra::server::tabulation {

using data::FieldType;

OutputTexts OutputTexts::load(db::Connection& c, int company, const QString& program) {
    OutputTexts t;
    const Variant lang = c.scalar(QStringLiteral("SELECT COD_LANG FROM GN_EMPRE WHERE COD_EMPR = :EMPR"),
                                  {{QStringLiteral("EMPR"), FieldType::SmallInt, company}});
    // Without a language the table stays empty, and list then returns its input untouched.
    if (lang.isEmptyOrNull()) return t;
    const data::Packet p = c.select(
        QStringLiteral("SELECT ORI_TEXT, TRA_TEXT FROM GN_DICCI WHERE COD_LANG = :LANG AND COD_PROG = :PROG "
                       "AND TIP_ENTR = 'texto'"),
        {{QStringLiteral("LANG"), FieldType::Integer, lang.toInt()},
         {QStringLiteral("PROG"), FieldType::String, program.trimmed()}});
    for (const VariantArray& r : p.rows) {
        const QString original = r[0].isEmptyOrNull() ? QString() : r[0].toString();
        const QString translation = r[1].isEmptyOrNull() ? QString() : r[1].toString();
        // A blank translation is not stored, so it cannot stand in for its original; the original
        // goes in untrimmed, padding included.
        if (!original.isEmpty() && !translation.trimmed().isEmpty()) t.texts_.insert(original, translation);
    }
    return t;
}

QString OutputTexts::list(const QString& names) const {
    if (texts_.isEmpty()) return names;
    QStringList out;
    // Only a comma followed by a space separates names, so "A,B" is looked up whole; empty entries
    // drop out, and "A, , B" becomes two lookups.
    for (const QString& n : names.split(QStringLiteral(", "), Qt::SkipEmptyParts)) out << tr(n);
    return out.join(QStringLiteral(", "));
}

}  // namespace veltra::server::tabulation
