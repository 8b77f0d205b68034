/*
 * Seeds the program master table GN_PROGR with a fixed list of programs in one transaction,
 * looking each code up before inserting it. A row that exists is left as it is, even if its name
 * differs from the list.
 */
#include "server/schema/base_data.h"

#include <QDateTime>

namespace veltra::schema {

void BaseData::ensure(db::Connection& connection) {
    static const QList<QPair<QString, QString>> programs{
        {"VNmVadar", "Virevevo de Zevez"},
        {"VNmTprot", "Prototipos de Conceptos"},
        {"VGnNotas", "Notas Veltra"},
    };
    // Taken once, so that the rows added by one run carry the same time.
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    db::Transaction tx(connection);
    for (const auto& [code, name] : programs) {
        if (connection
                .scalar(QStringLiteral("SELECT COUNT(*) FROM GN_PROGR WHERE COD_PROG = :COD_PROG"),
                        {{QStringLiteral("COD_PROG"), data::FieldType::String, Variant(code)}})
                .toInt() > 0)
            continue;
        QSqlQuery q =
            connection.prepare(QStringLiteral("INSERT INTO GN_PROGR (COD_PROG, NOM_PROG, ACT_USUA, ACT_HORA, "
                                              "ACT_ESTA) VALUES (?, ?, ?, ?, ?)"));
        // Values bind by position: their order must follow the column list of the INSERT.
        for (const QVariant& v : QVariantList{code, name, QStringLiteral("VELTRA"), now, QStringLiteral("A")})
            q.addBindValue(v);
        db::Connection::exec(q, QStringLiteral("GN_PROGR"));
    }
    // Reached only when no statement raised, so the programs are added together or not at all.
    tx.commit();
}

}  // namespace veltra::schema
