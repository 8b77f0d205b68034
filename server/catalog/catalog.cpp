#include "server/catalog/catalog.h"

#include "platform/datetime.h"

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
        .setBeforeWrite(fillAuditColumns);
    p.add(QStringLiteral("DtsPGnNfile"))
        .setMainTable(QStringLiteral("GN_NFILE"),
                      {QStringLiteral("FOR_NOTA"), QStringLiteral("RMT_NOTA"), QStringLiteral("RUT_FILE")})
        .setBeforeWrite(fillAuditColumns);
    p.add(QStringLiteral("DtsPGnConot"))
        .setMainTable(QStringLiteral("GN_CONOT"), {QStringLiteral("FOR_NOTA"), QStringLiteral("RMT_NOTA")})
        .setBeforeWrite(fillAuditColumns);
}

}  // namespace veltra::server
