// TDtmNmVadar: the data module of the payments tabulation. It holds the employee query whose
// contracts the process runs over (QryNmVadar), the prototype lookup (QryNmTprot) and a scratch
// dataset (QryTemporal), and builds the payroll type list and the employee statement that the
// form assigns to the employee query.
// Main thread only, like the form that uses it.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace veltra::data {
class ClientDataSet;
class IProvider;
}  // namespace veltra::data
namespace veltra::controls {
class SClientDataSet;
}

namespace veltra::forms {

// The form's eight payroll type boxes, all checked at first.
struct TiposNomina {
    bool normal = true;              // N
    bool vacaciones = true;          // V
    bool definitiva = true;          // D
    bool adicional = true;           // A
    bool cesantias = true;           // C
    bool primasExtralegales = true;  // X
    bool extranomina = true;         // E
    bool primas = true;              // P
};

// The data source choice: index 0 pre-payroll, 1 accumulated payroll.
enum class FuenteDatos { Prenomina = 0, Acumulados = 1 };

// The PDF export settings the module's reports use.
struct PdfExportSettings {
    int quality = 95;
    bool fileCache = true;
    bool showProgress = true;
    bool overwritePrompt = false;
    bool allowPrint = true, allowModify = true, allowCopy = true, allowAnnotate = true;
};

class TDtmNmVadar : public QObject {
    Q_OBJECT
  public:
    explicit TDtmNmVadar(QObject* parent = nullptr);
    ~TDtmNmVadar() override;

    // The employee query: provider "DtsPNmVadar", ordered by COD_EMPL;NRO_CONT, its fields kept
    // across opens, parameters pFEC_INIC, pFEC_FINA (date-times, 0) and pCOD_PROT (integer, -1).
    controls::SClientDataSet& QryNmVadar() { return *qryNmVadar_; }
    // The scratch dataset: provider "DtsPTemporal", a statement in its command text.
    data::ClientDataSet& QryTemporal() { return *qryTemporal_; }
    // The prototype lookup: provider "DtsPNmTprot", parameters PSM_COD_EMPR and PSM_COD_PROT,
    // audit fields on.
    controls::SClientDataSet& QryNmTprot() { return *qryNmTprot_; }
    const PdfExportSettings& frxPDFExport1() const { return pdfExport_; }

    // The form's connection, once the form exists (not owned).
    TDtmNmVadar& setConnection(data::IProvider* connection);
    // Closes the employee query and gives it the employee statement over `fuente`.
    TDtmNmVadar& asignarSentencia(FuenteDatos fuente);
    // The employee query's after-open handler: the record count label follows the records.
    void QryNmVadarAfterOpen(data::ClientDataSet& dataSet);

    // The checked boxes as quoted letters joined by "," ("'N','V'"); empty when none is checked.
    static QString TipNomi(const TiposNomina& tipos);
    QString TipNomi() const { return TipNomi(tipos_); }
    TDtmNmVadar& setTiposNomina(const TiposNomina& tipos);
    const TiposNomina& tiposNomina() const { return tipos_; }

    // NM_PRENO or NM_ACUMU: the table comes only from the fixed choice.
    static QString tablaFuente(FuenteDatos fuente);
    // The employee statement over the chosen source and payroll types; dates and prototype are
    // the parameters pFEC_INIC, pFEC_FINA and pCOD_PROT. Table and list come only from the fixed
    // choices, never from text.
    static QString sentenciaEmpleados(FuenteDatos fuente, const TiposNomina& tipos);
    QString sentenciaEmpleados(FuenteDatos fuente) const { return sentenciaEmpleados(fuente, tipos_); }
    // The statement the module starts with, before the first company change rebuilds it.
    static QString sentenciaInicial();

    // "Nro. Registros ( n)", the text of the form's record count label.
    static QString textoNroRegistros(int count);
    const QString& nroRegistros() const { return nroRegistros_; }

  signals:
    // The record count label's new text, after every opening of the employee query.
    void nroRegistrosChanged(const QString& text);

  private:
    std::unique_ptr<controls::SClientDataSet> qryNmVadar_;
    std::unique_ptr<data::ClientDataSet> qryTemporal_;
    std::unique_ptr<controls::SClientDataSet> qryNmTprot_;
    PdfExportSettings pdfExport_;
    TiposNomina tipos_;
    QString nroRegistros_ = textoNroRegistros(0);
};

}  // namespace veltra::forms
