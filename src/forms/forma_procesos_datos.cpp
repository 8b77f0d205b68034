// The process form base's work on records: the export of the selected records and the
// consecutive numbers of the documents that descendants number.
#include "forms/forma_procesos.h"

#include "host/session_context.h"
#include "platform/data/client_dataset.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/error.h"
#include "platform/ui/dialogs.h"

#include <QDate>
#include <QFile>

namespace veltra::forms {

using ui::dialogs;

bool FormaProcesos::pGFiltrarCopia(const data::Field& field, bool auditor) {
    if (field.Kind() != data::FieldKind::Data) return false;
    if (auditor) return true;
    const QString n = field.FieldName().toUpper();
    return n != QLatin1String("ACT_USUA") && n != QLatin1String("ACT_HORA") && n != QLatin1String("ACT_ESTA");
}

void FormaProcesos::exportarTexto(const QString& archivo) {
    data::ClientDataSet& ds = *dtsFrm_;
    QStringList lineas;
    const data::TBookmark marca = ds.GetBookmark();
    ds.DisableControls();
    try {
        if (ds.Active())
            for (ds.First(); !ds.Eof(); ds.Next()) {
                QStringList valores;
                for (int i = 0; i < ds.FieldCount(); ++i)
                    if (pGFiltrarCopia(ds.Fields(i), s_.gBoUsuaAudi)) valores << ds.Fields(i).AsString();
                lineas << valores.join(QLatin1Char('\t'));
            }
        QFile f(archivo);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Error(QStringLiteral("No se pudo escribir el archivo ") + archivo);
        for (const QString& l : lineas) f.write((l + QStringLiteral("\r\n")).toUtf8());
    } catch (...) {
        if (ds.BookmarkValid(marca)) ds.GotoBookmark(marca);
        ds.EnableControls();
        throw;
    }
    if (ds.BookmarkValid(marca)) ds.GotoBookmark(marca);
    ds.EnableControls();
}

void FormaProcesos::ExportarCDS(int pSmOpcion, const QString& pStArchivo) {
    if (!dtsFrm_) return;
    if (pSmOpcion == 1) {
        exportarTexto(pStArchivo);
    } else if (pSmOpcion == 2) {
        QString archivo = pStArchivo;
        // The packet's format follows the extension: XML is what was asked for.
        if (!archivo.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) archivo += QStringLiteral(".xml");
        dtsFrm_->SaveToFile(archivo);
    }
}

namespace {
const QString kTituloExportar = QStringLiteral("VeltrA - Exportar ");

// Asks where to save the form's data in one export format (1 text, 2 XML) and saves it there.
void exportarComo(FormaProcesos& forma, int formato, const QString& extension, const QString& filtro) {
    ui::FileDialogOptions o;
    o.title = kTituloExportar;
    o.defaultExt = extension;
    o.filter = filtro;
    QString archivo;
    if (dialogs().SaveFile(o, archivo)) forma.ExportarCDS(formato, archivo);
}
}  // namespace

void FormaProcesos::Texto1Click() {
    exportarComo(*this, 1, QStringLiteral("txt"), QStringLiteral("*.txt|Texto"));
}

void FormaProcesos::XML1Click() {
    exportarComo(*this, 2, QStringLiteral("xml"), QStringLiteral("*.xml|Archivos XML"));
}

int FormaProcesos::Leer_Consecutivo(qint16 Empresa, qint16 Documento, dt::TDateTime Fecha) {
    data::ClientDataSet& q = *cdsTemporal_;
    try {
        q.Close();
        q.GetParams().Clear();
        q.setCommandText(
            QStringLiteral("select con_line from gn_docum    where  cod_empr = :cod_empr and         "
                           "cod_docu = :cod_docu"));
        q.GetParams()
            .CreateParam(data::FieldType::SmallInt, QStringLiteral("cod_empr"))
            .setValue(Variant(int(Empresa)));
        q.GetParams()
            .CreateParam(data::FieldType::SmallInt, QStringLiteral("cod_docu"))
            .setValue(Variant(int(Documento)));
        q.Open();
        if (q.Eof()) {
            q.Close();
            return -1;
        }
        const QString linea = q.FieldByName(QStringLiteral("CON_LINE")).AsString().trimmed().toUpper();
        q.Close();
        if (linea == QLatin1String("N")) return 0;

        const QDate d = dt::toQDate(Fecha);
        q.GetParams().Clear();
        q.setCommandText(QStringLiteral(
            "select c.num_cons, 0 max_cons from gn_conse c, gn_docum d where d.cod_empr = :cod_empr and "
            "d.cod_docu = "
            ":cod_docu and d.con_line = 'S' and c.cod_empr = d.cod_empr and c.cod_cons = d.cod_cons and "
            "c.per_cons = "
            "'P' union all select p.num_cons, p.max_cons from gn_perco p, gn_conse c, gn_docum d where "
            "d.cod_empr = "
            ":cod_empr and d.cod_docu = :cod_docu and d.con_line = 'S' and c.cod_empr = d.cod_empr and "
            "c.cod_cons = "
            "d.cod_cons and c.per_cons = 'A' and p.cod_empr = c.cod_empr and p.cod_cons = c.cod_cons and "
            "p.ano_peri "
            "= :ano_peri and p.mes_peri = 0 union all select p.num_cons, p.max_cons from gn_perco p, "
            "gn_conse c, "
            "gn_docum d where d.cod_empr = :cod_empr and d.cod_docu = :cod_docu and d.con_line = 'S' and "
            "c.cod_empr "
            "= d.cod_empr and c.cod_cons = d.cod_cons and c.per_cons = 'M' and p.cod_empr = c.cod_empr and "
            "p.cod_cons = c.cod_cons and p.ano_peri = :ano_peri and p.mes_peri = :mes_peri"));
        q.GetParams()
            .CreateParam(data::FieldType::SmallInt, QStringLiteral("cod_empr"))
            .setValue(Variant(int(Empresa)));
        q.GetParams()
            .CreateParam(data::FieldType::SmallInt, QStringLiteral("cod_docu"))
            .setValue(Variant(int(Documento)));
        q.GetParams()
            .CreateParam(data::FieldType::SmallInt, QStringLiteral("ano_peri"))
            .setValue(Variant(d.year()));
        q.GetParams()
            .CreateParam(data::FieldType::SmallInt, QStringLiteral("mes_peri"))
            .setValue(Variant(d.month()));
        q.Open();
        if (q.Eof()) {
            q.Close();
            return -3;
        }
        const int numero = q.FieldByName(QStringLiteral("NUM_CONS")).AsInteger();
        const int maximo = q.FieldByName(QStringLiteral("MAX_CONS")).AsInteger();
        q.Close();
        if (maximo == 0) return numero;
        return numero > maximo ? -2 : numero;
    } catch (...) {
        q.Close();
        return -1;
    }
}

bool FormaProcesos::Actualizar_Consecutivo(qint16 Empresa, qint16 Documento, dt::TDateTime Fecha) {
    // One statement on the server increments the number only while it is under the maximum, so
    // that two sessions never take the same number.
    const QDate d = dt::toQDate(Fecha);
    Variant out;
    QString error;
    const VariantArray in{Variant(int(Empresa)), Variant(int(Documento)), Variant(d.year()),
                          Variant(d.month())};
    if (ExecRemoteFunction(QStringLiteral("ActualizarConsecutivo"), Variant(in), out, error) != 0)
        return false;
    return out.isArray() && !out.toArray().isEmpty() && out.toArray()[0].toBool();
}

}  // namespace veltra::forms
