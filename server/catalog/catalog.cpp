#include "server/catalog/catalog.h"

#include "platform/datetime.h"
#include "platform/error.h"

#include <algorithm>
#include <optional>

namespace veltra::server {

namespace {

void setValue(RowChange& change, const QString& column, const Variant& value) {
    for (auto& [col, v] : change.values) {
        if (col.compare(column, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    }
    change.values << qMakePair(column, value);
}

QString text(const Variant& v) {
    return v.isEmptyOrNull() ? QString() : v.toString().trimmed().toUpper();
}

// The stored owner and alert type of a note; nothing when it does not exist.
std::optional<QPair<QString, QString>> storedNote(db::Connection& c, const Variant& form,
                                                  const Variant& number) {
    if (form.isEmptyOrNull() || number.isEmptyOrNull()) return std::nullopt;
    const data::Packet p = c.select(
        QStringLiteral("SELECT USU_NOTA, TIP_ALER FROM GN_NOTAS WHERE FOR_NOTA = :F AND RMT_NOTA = :R"),
        {{QStringLiteral("F"), data::FieldType::String, form},
         {QStringLiteral("R"), data::FieldType::Integer, number}});
    if (p.rows.isEmpty()) return std::nullopt;
    return qMakePair(text(p.rows[0][0]), text(p.rows[0][1]));
}

const QString kOthersNote = QStringLiteral("La nota es de otro usuario: solo su dueño puede cambiarla");

// A note is its owner's: others change a generic alert's fulfilled and shown marks only.
void checkNote(db::Connection& c, const ProviderCall& call, const WriteRow& w) {
    const QString user = call.user.trimmed().toUpper();
    // A new note without an owner becomes the session user's (see fillNoteColumns).
    const QString owner = text(w.current.value(QStringLiteral("USU_NOTA")));
    const bool unowned = w.kind == data::RowStatus::Inserted && owner.isEmpty();
    if (w.kind != data::RowStatus::Deleted && !unowned && owner != user &&
        (w.kind == data::RowStatus::Inserted || w.changed.contains(QStringLiteral("USU_NOTA"))))
        throw Error(kOthersNote);
    if (w.kind == data::RowStatus::Inserted) return;
    const auto stored = storedNote(c, w.original.value(QStringLiteral("FOR_NOTA")),
                                   w.original.value(QStringLiteral("RMT_NOTA")));
    if (!stored || stored->first == user) return;  // a missing note fails as not found
    static const QStringList othersMay{QStringLiteral("CUM_ALER"), QStringLiteral("MOS_NOTA"),
                                       QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"),
                                       QStringLiteral("ACT_ESTA")};
    const bool alertMarks = w.kind == data::RowStatus::Modified && stored->second == QLatin1String("G") &&
                            std::all_of(w.changed.begin(), w.changed.end(),
                                        [](const QString& col) { return othersMay.contains(col); });
    if (!alertMarks) throw Error(kOthersNote);
}

// Files and mail details of a note follow the note's owner.
void checkNotePart(db::Connection& c, const ProviderCall& call, const WriteRow& w) {
    const QString user = call.user.trimmed().toUpper();
    for (const QHash<QString, Variant>* side : {&w.original, &w.current}) {
        if (side->isEmpty()) continue;
        const auto stored =
            storedNote(c, side->value(QStringLiteral("FOR_NOTA")), side->value(QStringLiteral("RMT_NOTA")));
        if (!stored) throw Error(QStringLiteral("La nota del registro no existe"));
        if (stored->first != user) throw Error(kOthersNote);
    }
}

}  // namespace

void Catalog::fillAuditColumns(const ProviderCall& call, RowChange& change) {
    if (change.kind == data::RowStatus::Deleted) return;
    setValue(change, QStringLiteral("ACT_USUA"), Variant(call.user.left(8)));
    setValue(change, QStringLiteral("ACT_HORA"), Variant::date(dt::now()));
    setValue(change, QStringLiteral("ACT_ESTA"),
             Variant(change.kind == data::RowStatus::Inserted ? QStringLiteral("A") : QStringLiteral("M")));
}

void Catalog::registerProviders(ProviderRegistry& p) {
    // Statements the client writes; they run read-only.
    for (const char* name : {"DtsPTemporal", "DtsPNmVadar", "DtsPGnUsuar", "DtsPExiste"})
        p.add(QString::fromLatin1(name));

    p.add(QStringLiteral("DtsGnEmpre"))
        .setStatement(
            QStringLiteral("SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR FROM GN_EMPRE "
                           "WHERE COD_EMPR = :PSM_COD_EMPR"));
    p.add(QStringLiteral("DtsPNmTprot"))
        .setStatement(QStringLiteral("SELECT COD_PROT, NOM_PROT FROM NM_TPROT WHERE COD_EMPR = :PSM_COD_EMPR "
                                     "AND COD_PROT = :PSM_COD_PROT"));
    p.add(QStringLiteral("DtsPGnRgpro"))
        .setStatement(QStringLiteral(
            "SELECT RMT_IPRO, COD_EMPR, COD_EMPL, NOM_EMPL, NRO_REGI, COD_USUA, COD_PROG, RES_RGPR, "
            "DES_RGPR, FEC_RGPR, NUM_RGPR FROM GN_RGPRO WHERE COD_EMPR = :PSM_COD_EMPR "
            "AND RMT_IPRO = :PIN_RMT_IPRO"));
    // The program narrows the rows only when the client gives one.
    p.add(QStringLiteral("DtsPGnDloge"))
        .setStatement(QStringLiteral(
            "SELECT COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_ERRO, TXT_ERRO FROM GN_DLOGE "
            "WHERE COD_EMPR = :PSM_COD_EMPR AND RMT_LOGP = :PIN_RMT_LOGP AND "
            "(CAST(:PST_COD_PROG AS VARCHAR(8)) IS NULL OR "
            "UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(CAST(:PST_COD_PROG AS VARCHAR(8))))) "
            "ORDER BY RMT_THRD, RMT_ERRO"));

    p.add(QStringLiteral("DtsPGnNotas"))
        .setMainTable(QStringLiteral("GN_NOTAS"), {QStringLiteral("FOR_NOTA"), QStringLiteral("RMT_NOTA")})
        .setBeforeWrite([](const ProviderCall& call, RowChange& change) {
            if (change.kind == data::RowStatus::Inserted && !call.user.isEmpty()) {
                bool owned = false;
                for (const auto& [col, v] : change.values)
                    owned = owned || (col.compare(QLatin1String("USU_NOTA"), Qt::CaseInsensitive) == 0 &&
                                      !text(v).isEmpty());
                if (!owned) setValue(change, QStringLiteral("USU_NOTA"), Variant(call.user.left(8)));
            }
            fillAuditColumns(call, change);
        })
        .setWriteCheck(checkNote);
    p.add(QStringLiteral("DtsPGnNfile"))
        .setMainTable(QStringLiteral("GN_NFILE"),
                      {QStringLiteral("FOR_NOTA"), QStringLiteral("RMT_NOTA"), QStringLiteral("RUT_FILE")})
        .setBeforeWrite(fillAuditColumns)
        .setWriteCheck(checkNotePart);
    p.add(QStringLiteral("DtsPGnConot"))
        .setMainTable(QStringLiteral("GN_CONOT"), {QStringLiteral("FOR_NOTA"), QStringLiteral("RMT_NOTA")})
        .setBeforeWrite(fillAuditColumns)
        .setWriteCheck(checkNotePart);
}

}  // namespace veltra::server
