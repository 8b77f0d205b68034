// The query-by-example component's engine (the state and operations behind the TVSDBQbe button):
// it captures a client dataset's base statement, offers its fields to the dialog, keeps the
// criteria, filters and activity indicator between clicks, and reopens the dataset with the
// company condition and the clause the dialog wrote, joined with the contract and employee
// tables when the filter page asks for it. The button only draws and forwards its click here;
// the server and the command line use the engine without widgets.
// Main thread only (it drives a dataset and a modal dialog).
#pragma once

#include "qbe/qbe_dataset.h"
#include "qbe/qbe_dialog_model.h"
#include "qbe/qbe_types.h"
#include "qbe/query_text.h"
#include "qbe/statement_analysis.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace veltra::data {
class ClientDataSet;
}

namespace veltra::qbe {

class QbeEngine {
  public:
    using TSetupParametros = std::function<void()>;

    QbeEngine();
    ~QbeEngine();

    // --- configuration (the button's published properties)
    // The dataset is not owned; nullptr or a dataset without binding makes the queries do nothing.
    QbeEngine& SetDataset(QbeDataSet* dataset);
    QbeEngine& SetDataset(data::ClientDataSet* dataset);  // bound through an owned ClientDataSetQbe
    QbeDataSet* Dataset() const { return dataset_; }
    QbeEngine& setTag(int tag);
    int Tag() const { return tag_; }
    QbeEngine& setRefrescar(bool on);
    QbeEngine& setRestingir(bool on);
    QbeEngine& setPregTodo(bool on);
    QbeEngine& setPermiteFiltro(bool on);
    QbeEngine& SetCampos(const QStringList& excluir);  // ExcluirCampos: copies the list
    QbeEngine& setFormatoFecha(const QString& format);
    // The format for every engine of the calling thread (the program's forms and data modules).
    static void setFormatoFechaTodos(const QString& format);
    const QString& formatoFecha() const { return formatoFecha_; }
    QbeEngine& setOnSetupParametros(TSetupParametros handler);
    // The class name of the form that owns the button: it names the saved-query folder.
    QbeEngine& setOwnerName(const QString& className);
    const QString& ownerName() const { return ownerName_; }

    // --- operations
    void Inicializar(bool Auditor);
    void VArreglo();
    void CalificarQry();
    void ActualizarCampos();
    // The button's click after the host's handler: shows the dialog through `presenter` and
    // reopens the dataset when the user accepts.
    void Click(const QbeDialogModel::Presenter& presenter);
    // `params` are the values of the clause's parameters (the dialog's clauseParams()).
    void Vquery(const QString& pStConsulta, const QList<data::ParamValue>& params = {});
    // Raises CriterionError, leaving the dataset as it was, for a filter value the grammar refuses.
    void VqueryJoin(const QString& pStConsulta, const QList<data::ParamValue>& params = {});
    [[noreturn]] void AppException(const QString& pStMensaje) const;
    // The dialog's where flag for the next click: 1 when no condition precedes the clause.
    int whereFlag() const;

    // --- state
    QString FCodEmpr;  // company set by the host; empty or "0": no company condition
    const QString& FMensajeError() const { return mensajeError_; }
    const QList<TArCampos>& gArCampos() const { return campos_; }
    QList<TArCampos>& gArCampos() { return campos_; }
    qint16 gSiCantCampos() const { return qint16(campos_.size()); }
    QbeFilters& filters() { return filters_; }
    const QbeFilters& filters() const { return filters_; }
    const StatementAnalysis& analysis() const { return analysis_; }
    const QString& GStTabEmpr() const { return analysis_.tabEmpr; }
    const QString& baseStatement() const { return sqlOrig_; }
    bool inicializado() const { return inicializo_; }
    const QStringList& ExcluirCampos() const { return camposExcluir_; }
    const QString& FormatoFecha() const { return formatoFecha_; }
    const QString& gStDriver() const { return driver_; }
    // The state the statement builders read, for tests and for building the same statements
    // without a dataset.
    QueryState queryState() const;

  private:
    void analyse(const QString& statement);
    void capture();
    void openWith(const BuiltQuery& q, const QList<data::ParamValue>& params);

    QbeDataSet* dataset_ = nullptr;
    std::unique_ptr<QbeDataSet> binding_;  // owned binding of a client dataset
    int tag_ = 0;
    bool refrescar_ = false;
    bool restringir_ = false;
    bool pregTodo_ = false;
    bool permiteFiltro_ = false;
    bool auditor_ = false;
    bool inicializo_ = false;
    QString mensajeError_;
    QString sqlOrig_;             // FSQLOrig: the base statement, captured once
    StatementAnalysis analysis_;  // FExJoin, FExAlias, FCampos, GStTabEmpr, FBoNmContr, FBoBiEmple
    QStringList camposExcluir_;
    QList<TArCampos> campos_;
    QbeFilters filters_;
    QString formatoFecha_;
    QString ownerName_;
    QString driver_ = QStringLiteral("MSSQL");
    TSetupParametros onSetupParametros_;
};

}  // namespace veltra::qbe
