#include "server/notes/note_number.h"

#include "platform/datetime.h"
#include "platform/error.h"

namespace veltra::server::notes {

int NoteNumber::next(db::Connection& c, const QString& form, const QString& user) {
    const QString name = form.trimmed();
    if (name.isEmpty() || name.size() > 20)
        throw Error(QStringLiteral("Nombre de forma inválido para la nota"));
    // The conflicting row is locked by the update (PostgreSQL) or the whole statement holds the
    // write lock (SQLite): either way the read-and-advance cannot interleave with another one.
    const QString grow =
        c.engine() == db::Engine::SQLite ? QStringLiteral("MAX") : QStringLiteral("GREATEST");
    const Variant v = c.scalar(
        QStringLiteral(
            "INSERT INTO GN_NUNOT (FOR_NOTA, ULT_NOTA, ACT_USUA, ACT_HORA, ACT_ESTA) "
            "SELECT :FORMA, COALESCE(MAX(RMT_NOTA), 0) + 1, :USUA, :HORA, 'A' FROM GN_NOTAS "
            "WHERE RTRIM(FOR_NOTA) = :FORMA "
            "ON CONFLICT (FOR_NOTA) DO UPDATE SET ULT_NOTA = %1(GN_NUNOT.ULT_NOTA + 1, excluded.ULT_NOTA), "
            "ACT_USUA = excluded.ACT_USUA, ACT_HORA = excluded.ACT_HORA, ACT_ESTA = 'M' "
            "RETURNING ULT_NOTA")
            .arg(grow),
        {{QStringLiteral("FORMA"), data::FieldType::String, name},
         {QStringLiteral("USUA"), data::FieldType::String, user.left(8)},
         {QStringLiteral("HORA"), data::FieldType::DateTime, Variant::date(dt::now())}});
    if (v.isEmptyOrNull()) throw Error(QStringLiteral("No fue posible asignar el número de la nota"));
    return v.toInt();
}

}  // namespace veltra::server::notes
