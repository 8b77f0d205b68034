#include "qbe/qbe_engine.h"

#include <QMutex>
#include <QPair>
#include <QThread>

#include "platform/error.h"
#include "qbe/client_dataset_qbe.h"

namespace veltra::qbe {

namespace {

// Every engine alive, with the thread it belongs to: a program's engines are the components its
// forms and data modules own.
struct Registro {
    QMutex mutex;
    QList<QPair<QbeEngine*, QThread*>> engines;
};

// never destroyed: engines held by other static objects may go after it at exit
Registro& registro() {
    static Registro* r = new Registro;
    return *r;
}

}  // namespace

QbeEngine::QbeEngine() {
    Registro& r = registro();
    QMutexLocker lock(&r.mutex);
    r.engines.append({this, QThread::currentThread()});
}

QbeEngine::~QbeEngine() {
    Registro& r = registro();
    QMutexLocker lock(&r.mutex);
    r.engines.removeIf([this](const QPair<QbeEngine*, QThread*>& e) { return e.first == this; });
}

void QbeEngine::setFormatoFechaTodos(const QString& format) {
    QList<QbeEngine*> mine;
    {
        Registro& r = registro();
        QMutexLocker lock(&r.mutex);
        for (const auto& e : r.engines)
            if (e.second == QThread::currentThread()) mine << e.first;
    }
    // engines are used by their own thread only: those of other threads keep theirs
    for (QbeEngine* e : mine) e->setFormatoFecha(format);
}

QbeEngine& QbeEngine::SetDataset(QbeDataSet* dataset) {
    binding_.reset();
    dataset_ = dataset;
    return *this;
}

QbeEngine& QbeEngine::SetDataset(data::ClientDataSet* dataset) {
    auto binding = dataset ? std::make_unique<ClientDataSetQbe>(*dataset) : nullptr;
    dataset_ = binding.get();
    binding_ = std::move(binding);
    return *this;
}

QbeEngine& QbeEngine::setTag(int tag) {
    tag_ = tag;
    return *this;
}

QbeEngine& QbeEngine::setRefrescar(bool on) {
    refrescar_ = on;
    return *this;
}

QbeEngine& QbeEngine::setRestingir(bool on) {
    restringir_ = on;
    return *this;
}

QbeEngine& QbeEngine::setPregTodo(bool on) {
    pregTodo_ = on;
    return *this;
}

QbeEngine& QbeEngine::setPermiteFiltro(bool on) {
    permiteFiltro_ = on;
    return *this;
}

QbeEngine& QbeEngine::SetCampos(const QStringList& excluir) {
    camposExcluir_ = excluir;
    return *this;
}

QbeEngine& QbeEngine::setFormatoFecha(const QString& format) {
    formatoFecha_ = format;
    return *this;
}

QbeEngine& QbeEngine::setOnSetupParametros(TSetupParametros handler) {
    onSetupParametros_ = std::move(handler);
    return *this;
}

QbeEngine& QbeEngine::setOwnerName(const QString& className) {
    ownerName_ = className;
    return *this;
}

void QbeEngine::Inicializar(bool Auditor) {
    campos_.clear();
    auditor_ = Auditor;
    analysis_.exJoin = false;
    analysis_.exAlias = false;
    VArreglo();
    capture();
    inicializo_ = true;
}

void QbeEngine::VArreglo() {
    if (!refrescar_) CalificarQry();
}

void QbeEngine::CalificarQry() {
    if (dataset_) analyse(dataset_->commandText());
}

void QbeEngine::analyse(const QString& statement) {
    StatementAnalysis a = qbe::CalificarQry(statement);
    // The join and alias flags only ever go on here; Inicializar clears them.
    a.exJoin = a.exJoin || analysis_.exJoin;
    a.exAlias = a.exAlias || analysis_.exAlias;
    analysis_ = a;
}

void QbeEngine::capture() {
    if (dataset_) sqlOrig_ = dataset_->commandText();
}

void QbeEngine::ActualizarCampos() {
    if (!dataset_) return;
    FieldOfferSettings s;
    s.refrescar = refrescar_;
    s.auditor = auditor_;
    s.exJoin = analysis_.exJoin;
    s.exAlias = analysis_.exAlias;
    s.tabEmpr = analysis_.tabEmpr;
    s.campos = analysis_.campos;
    campos_ = qbe::ActualizarCampos(dataset_->fields(), campos_, camposExcluir_, s);
}

int QbeEngine::whereFlag() const {
    return !hasCompany(FCodEmpr) && tag_ == 0 ? 1 : 0;
}

void QbeEngine::Click(const QbeDialogModel::Presenter& presenter) {
    if (!inicializo_) {
        VArreglo();
        capture();
        inicializo_ = true;
    }
    const int flag = whereFlag();
    // The dialog lives for this click only.
    auto dialog = std::make_unique<QbeDialogModel>(ownerName_);
    dialog->setPresenter(presenter);
    ActualizarCampos();
    QString clause;
    // The names of a join come from its select list, where an unqualified column is unambiguous
    // as it stands; the first table's qualifier would send it to the wrong table (NOM_EMPL of
    // BI_EMPLE B as A.NOM_EMPL).
    const QString tabla = analysis_.exJoin ? QString() : analysis_.tabEmpr;
    const bool accepted = dialog->FboGn_LlamarQBE(analysis_.biEmple, analysis_.nmContr, permiteFiltro_, tabla,
                                                  filters_, campos_, gSiCantCampos(), qint16(flag), clause,
                                                  restringir_, pregTodo_, formatoFecha_);
    if (!accepted) return;
    if (needsJoin(filters_))
        VqueryJoin(clause, dialog->clauseParams());
    else
        Vquery(clause, dialog->clauseParams());
}

QueryState QbeEngine::queryState() const {
    QueryState s;
    s.baseStatement = sqlOrig_;
    s.tabEmpr = analysis_.tabEmpr;
    s.exJoin = analysis_.exJoin;
    s.exAlias = analysis_.exAlias;
    s.tag = tag_;
    s.codEmpr = FCodEmpr;
    s.filters = filters_;
    s.perContract = TieneCampoNumContrato(campos_);
    s.hasCodEmprField = dataset_ && dataset_->hasField(QStringLiteral("COD_EMPR"));
    return s;
}

void QbeEngine::Vquery(const QString& pStConsulta, const QList<data::ParamValue>& params) {
    if (!dataset_) return;
    dataset_->close();
    dataset_->setCommandText(QString());
    dataset_->setCommandText(sqlOrig_);
    if (refrescar_) CalificarQry();
    openWith(buildVquery(queryState(), pStConsulta), params);
}

void QbeEngine::VqueryJoin(const QString& pStConsulta, const QList<data::ParamValue>& params) {
    if (!dataset_) return;
    driver_ = QStringLiteral("MSSQL");
    // The analysis reads the base statement itself; the statement is built before the dataset
    // closes, so that a refused filter value leaves it as it was.
    if (refrescar_) analyse(sqlOrig_);
    const BuiltQuery q = buildVqueryJoin(queryState(), pStConsulta);
    dataset_->close();
    dataset_->setCommandText(QString());
    openWith(q, params);
}

void QbeEngine::openWith(const BuiltQuery& q, const QList<data::ParamValue>& params) {
    dataset_->setCommandText(q.beforeSetup);
    if (onSetupParametros_) onSetupParametros_();
    dataset_->setCommandText(QString());
    dataset_->setCommandText(q.statement);
    dataset_->setSelectionParams(params + q.params);
    try {
        dataset_->open();
    } catch (const Error& e) {
        mensajeError_ = e.message() + "\r" + "Criterio de Busqueda :" + "\r" + dataset_->commandText();
        dataset_->close();
        AppException(mensajeError_);
    }
}

void QbeEngine::AppException(const QString& pStMensaje) const {
    throw Error(pStMensaje);
}

}  // namespace veltra::qbe
