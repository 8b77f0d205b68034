// "ActualizarConsecutivo": takes the next number of a document's consecutive for the session's
// company. One UPDATE increments the number only while it is within the maximum of its period,
// so two sessions racing for a number each take a different one and none goes past the maximum.
#include "platform/db/connection.h"
#include "server/generic/builtin_functions.h"

namespace veltra::server {

namespace {

using data::FieldType;

int entero(const VariantArray& input, int i) {
    return i < input.size() && !input[i].isEmptyOrNull() ? input[i].toInt() : 0;
}

}  // namespace

void registerConsecutiveFunctions(GenericRegistry& registry) {
    // [company, document, year, month] -> [taken]: true when the document is not numbered online
    // or its number moved on, false for no such document, a full period or an unknown period kind.
    registry.add(QStringLiteral("ActualizarConsecutivo"), [](GenericContext& ctx, const VariantArray& input) {
        const int empresa = entero(input, 0), documento = entero(input, 1);
        const int ano = entero(input, 2), mes = entero(input, 3);
        if (empresa != ctx.session.company)
            return GenericResult::failed(QStringLiteral("La empresa %1 no es la de la sesión").arg(empresa));
        db::Connection& c = ctx.connection();
        const data::Packet doc = c.select(
            QStringLiteral("SELECT D.CON_LINE, D.COD_CONS, C.PER_CONS FROM GN_DOCUM D LEFT JOIN GN_CONSE C "
                           "ON C.COD_EMPR = D.COD_EMPR AND C.COD_CONS = D.COD_CONS "
                           "WHERE D.COD_EMPR = :E AND D.COD_DOCU = :D"),
            {{QStringLiteral("E"), FieldType::SmallInt, empresa},
             {QStringLiteral("D"), FieldType::SmallInt, documento}});
        if (doc.rows.isEmpty()) return GenericResult::ok({Variant(false)});
        const VariantArray& r = doc.rows[0];
        if (r.value(0).toString().trimmed().toUpper() != QLatin1String("S"))
            return GenericResult::ok({Variant(true)});
        const int cons = r.value(1).toInt();
        const QString periodo =
            r.value(2).isEmptyOrNull() ? QString() : r.value(2).toString().trimmed().left(1).toUpper();
        const db::Params p{
            {QStringLiteral("E"), FieldType::SmallInt, empresa},
            {QStringLiteral("C"), FieldType::SmallInt, cons},
            {QStringLiteral("A"), FieldType::SmallInt, ano},
            {QStringLiteral("M"), FieldType::SmallInt, periodo == QLatin1String("M") ? mes : 0}};
        qint64 filas = 0;
        if (periodo == QLatin1String("A") || periodo == QLatin1String("M"))
            filas = c.execute(
                QStringLiteral("UPDATE GN_PERCO SET NUM_CONS = NUM_CONS + 1 WHERE COD_EMPR = :E AND "
                               "COD_CONS = :C AND ANO_PERI = :A AND MES_PERI = :M AND NUM_CONS <= "
                               "MAX_CONS"),
                p);
        else if (periodo == QLatin1String("P"))
            filas = c.execute(
                QStringLiteral(
                    "UPDATE GN_CONSE SET NUM_CONS = NUM_CONS + 1 WHERE COD_EMPR = :E AND COD_CONS = :C"),
                {p[0], p[1]});
        else
            return GenericResult::ok({Variant(false)});
        return GenericResult::ok({Variant(filas > 0)});
    });
}

}  // namespace veltra::server
