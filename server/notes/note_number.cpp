#include "server/notes/note_number.h"

#include "platform/error.h"

namespace veltra::server::notes {

int NoteNumber::next(db::Connection& c, const QString& form) {
    const QString name = form.trimmed();
    if (name.isEmpty() || name.size() > 20)
        throw Error(QStringLiteral("Nombre de forma inválido para la nota"));
    // The conflicting row is locked by the update (PostgreSQL) or the whole statement holds the
    // write lock (SQLite): either way the read-and-advance cannot interleave with another one.
    const QString grow =
        c.engine() == db::Engine::SQLite ? QStringLiteral("MAX") : QStringLiteral("GREATEST");
    const Variant v = c.scalar(
        QStringLiteral(
            "INSERT INTO GN_NUNOT (FOR_NOTA, ULT_NOTA) "
            "SELECT :FORMA, COALESCE(MAX(RMT_NOTA), 0) + 1 FROM GN_NOTAS WHERE RTRIM(FOR_NOTA) = :FORMA "
            "ON CONFLICT (FOR_NOTA) DO UPDATE SET ULT_NOTA = %1(GN_NUNOT.ULT_NOTA + 1, excluded.ULT_NOTA) "
            "RETURNING ULT_NOTA")
            .arg(grow),
        {{QStringLiteral("FORMA"), data::FieldType::String, name}});
    if (v.isEmptyOrNull()) throw Error(QStringLiteral("No fue posible asignar el número de la nota"));
    return v.toInt();
}

}  // namespace veltra::server::notes
