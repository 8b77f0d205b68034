#include "library/dtm_gn_libre_log_report.h"

#include "library/dtm_gn_libre.h"
#include "library/dtm_gn_libre_log_state.h"
#include "library/report_component.h"
#include "platform/data/client_dataset.h"
#include "platform/error.h"
#include "platform/fmt.h"
#include "platform/sys.h"

#include <QDir>
#include <QMutex>

namespace veltra::library {

namespace {

const QString kProducto = QStringLiteral("Veltra - Nómina y Recursos Humanos");
const QString kFabricante = QStringLiteral("Tessalworks");

QMutex presenterMutex;
TDtmGnLibre::ReportPresenter& presenter() {
    static TDtmGnLibre::ReportPresenter p;
    return p;
}

QString fieldText(const data::ClientDataSet* ds, const char* name) {
    if (!ds || !ds->Active() || ds->IsEmpty()) return QString();
    const data::Field* f = ds->FindField(QString::fromLatin1(name));
    return f ? f->AsString() : QString();
}

QString logoHtml(const data::ClientDataSet* ds) {
    if (!ds || !ds->Active() || ds->IsEmpty()) return QString();
    const data::Field* f = ds->FindField(QStringLiteral("BMP_REPO"));
    if (!f || f->IsNull()) return QString();
    const QByteArray bytes = f->Value().toByteArray();
    if (bytes.isEmpty()) return QString();
    const char* mime = bytes.startsWith("BM")         ? "image/bmp"
                       : bytes.startsWith("\xFF\xD8") ? "image/jpeg"
                                                      : "image/png";
    return QStringLiteral("<img height=\"48\" src=\"data:%1;base64,%2\">")
        .arg(QLatin1String(mime), QString::fromLatin1(bytes.toBase64()));
}

QString band(const QStringList& entradas) {
    QString html = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">");
    for (int i = 0; i < entradas.size(); ++i) {
        // lines are numbered from 1: the first, third, ... are shaded
        const bool shaded = i % 2 == 0;
        html += shaded ? QStringLiteral("<tr><td bgcolor=\"#e9e9e9\" style=\"white-space: pre-wrap\">")
                       : QStringLiteral("<tr><td style=\"white-space: pre-wrap\">");
        html += entradaHtml(entradas[i]) + QStringLiteral("</td></tr>");
    }
    return html + QStringLiteral("</table>");
}

}  // namespace

QString entradaHtml(const QString& entrada) {
    QString html = report::htmlEscape(entrada);
    html.replace(QStringLiteral("&lt;b&gt;"), QStringLiteral("<b>"), Qt::CaseInsensitive);
    html.replace(QStringLiteral("&lt;/b&gt;"), QStringLiteral("</b>"), Qt::CaseInsensitive);
    return html;
}

void TDtmGnLibre::setReportPresenter(ReportPresenter pPresenter) {
    QMutexLocker lock(&presenterMutex);
    presenter() = std::move(pPresenter);
}

RptErroresDocument TDtmGnLibre::RptErroresDocumento(const data::ClientDataSet* pQryGnEmpre,
                                                    const QStringList& pServerRows) const {
    const QString titulo = gStTituloRpt.isEmpty() ? QStringLiteral("Reporte Errores") : gStTituloRpt;
    const TDateTime ahora = dt::now();
    RptErroresDocument doc;
    doc.setup.size = QPageSize::Letter;
    doc.setup.marginsMm = QMarginsF(10, 10, 10, 10);
    doc.setup.title = titulo;
    doc.setup.header =
        QStringLiteral("Página: {page}    Fecha: %1    Hora: %2")
            .arg(fmt::dateToStr(ahora), fmt::formatDateTime(QStringLiteral("hh:nn:ss"), ahora));
    doc.setup.footer =
        QStringLiteral("%1    Usuario: %2    %3    %4").arg(gStCodProg, gStCodUsua, kProducto, kFabricante);

    QString& h = doc.html;
    h = QStringLiteral("<html><body style=\"font-size: 9pt\"><table width=\"100%\"><tr><td width=\"64\">") +
        logoHtml(pQryGnEmpre) + QStringLiteral("</td><td><b>") +
        report::htmlEscape(fieldText(pQryGnEmpre, "NOM_EMPR")) + QStringLiteral("</b><br>NIT: ") +
        report::htmlEscape(fieldText(pQryGnEmpre, "NIT_EMPR")) +
        QStringLiteral("</td></tr></table><h3 align=\"center\">") + report::htmlEscape(titulo) +
        QStringLiteral("</h3><p align=\"center\">") + report::htmlEscape(gStRptDefinicion) +
        QStringLiteral("</p>");
    h += band(ErroresLocales());
    h += band(pServerRows);
    h += QStringLiteral("</body></html>");
    return doc;
}

void TDtmGnLibre::GenerarRptError(qint32 pInSessionID, data::ClientDataSet* pQryGnEmpre, bool pBoCliente) {
    Q_UNUSED(pBoCliente);
    QStringList serverRows;
    if (pQryGnEmpre && pQryGnEmpre->RemoteServer()) {
        data::ClientDataSet qryGnDloge;
        qryGnDloge.setName(QStringLiteral("QryGnDloge"));
        qryGnDloge.setRemoteServer(pQryGnEmpre->RemoteServer());
        qryGnDloge.setProviderName(QStringLiteral("DtsPGnDloge"));
        data::Params& p = qryGnDloge.GetParams();
        p.CreateParam(data::FieldType::SmallInt, QStringLiteral("PSM_COD_EMPR"))
            .setValue(Variant::smallInt(gSmCodigoEmpresa));
        p.CreateParam(data::FieldType::Integer, QStringLiteral("PIN_RMT_LOGP"))
            .setValue(Variant(pInSessionID));
        p.CreateParam(data::FieldType::String, QStringLiteral("PST_COD_PROG"));
        qryGnDloge.Open();
        const data::Field& texto = qryGnDloge.FieldByName(QStringLiteral("TXT_ERRO"));
        for (qryGnDloge.First(); !qryGnDloge.Eof(); qryGnDloge.Next()) serverRows << texto.AsString();
    }
    RptErroresDocument doc = RptErroresDocumento(pQryGnEmpre, serverRows);
    doc.ventana = RptErrores->ventana(doc.setup.title);

    ReportPresenter show;
    {
        QMutexLocker lock(&presenterMutex);
        show = presenter();
    }
    if (show) {
        show(doc);
        return;
    }
    const QString folder = QDir(sys::localAppDataDir()).filePath(QStringLiteral("Tessalworks/Veltra/Wrk"));
    sys::forceDirectories(folder);
    const QString file = QDir(folder).filePath(
        (gStCodProg.trimmed().isEmpty() ? QStringLiteral("Errores") : gStCodProg.trimmed()) +
        QStringLiteral("_errores.pdf"));
    report::writeHtmlToPdf(doc.html, file, doc.setup);
    sys::openWithDefaultProgram(file);
}

}  // namespace veltra::library
