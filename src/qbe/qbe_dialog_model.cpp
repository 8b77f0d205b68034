#include "qbe/qbe_dialog_model.h"

#include "platform/fmt.h"
#include "platform/ui/dialogs.h"
#include "qbe/criteria_grammar.h"
#include "qbe/field_offer.h"
#include "qbe/filter_condition.h"
#include "qbe/operator_codes.h"

namespace veltra::qbe {

namespace {
const QString kGridHint = QStringLiteral("Indique aquí las condiciones o filtros para realizar la consulta");
const QString kRestringido = QStringLiteral("Query Restringido a Filtrar Siempre");
const QString kTodos = QStringLiteral("Consulta Todos los Registros ?");
}  // namespace

QbeDialogModel::QbeDialogModel(const QString& ownerClassName)
    : FNameOwner(ownerClassName), consultas_(std::make_unique<SavedQueries>(ownerClassName)) {}

QbeDialogModel::~QbeDialogModel() = default;

QbeDialogModel& QbeDialogModel::setPresenter(Presenter presenter) {
    presenter_ = std::move(presenter);
    return *this;
}

bool QbeDialogModel::FboGn_LlamarQBE(bool pBoBiEmple, bool pBoNmContr, bool pBoPermiteFiltros,
                                     const QString& pStTabla, QbeFilters& filters,
                                     QList<TArCampos>& pArCampos, qint16 pSiCantCamp, qint16 pSiIndWhere,
                                     QString& pStSQL, bool pBoRestringe, bool /*pBoPregTodo*/,
                                     const QString& pStFormatoFecha) {
    FBoNmContr = pBoNmContr;
    FBoBiEmple = pBoBiEmple;
    gBoRestringe = pBoRestringe;
    // Asking before a selection of everything is the dialog's own rule, whatever the caller says.
    gBoPregTodo = true;
    FStFormatoFecha = pStFormatoFecha;
    if (!FStFormatoFecha.trimmed().isEmpty() && FStFormatoFecha != fmt::settings().shortDateFormat) {
        fmt::FormatSettings s = fmt::settings();
        s.shortDateFormat = FStFormatoFecha;
        fmt::setSettings(s);
    }
    SetupConsultas();
    gBoPermiteFiltros = pBoPermiteFiltros;
    filters_ = filters;
    gStTabla = !pStTabla.contains(',') && TieneCamposContratos(pArCampos) ? pStTabla + '.' : QString();

    QString clause;
    const bool accepted = ejecutarQBE(pArCampos, pSiCantCamp, pSiIndWhere, clause);
    pStSQL += clause;
    filters = filters_;
    return accepted;
}

bool QbeDialogModel::ejecutarQBE(QList<TArCampos>& nombres1, qint16 campos, qint16 clauswhere, QString& SQL) {
    SQL.clear();
    FormatoFechaSesion();
    fill(nombres1, campos);
    sort_.limpiarLb();
    const bool accepted = presenter_ && presenter_(*this);
    if (!accepted) return false;
    readBack();
    AsignarSQL(nombres1, clauswhere, SQL, campos);
    return true;
}

void QbeDialogModel::AsignarSQL(QList<TArCampos>& nombres1, qint16 clauswhere, QString& SQL, int CantCampos) {
    const int n = std::min({CantCampos, int(rows_.size()), int(nombres1.size())});
    // The kept criterion is what the user typed, also when the row contributes nothing.
    for (int r = 0; r < n; ++r) nombres1[r].lStValoCampo = rows_[r].expresion;
    ClauseOptions o;
    o.clauswhere = clauswhere;
    o.tabla = gStTabla;
    o.placeholder = FStFormatoSesion;
    o.dateFormat = FStFormatoFecha;
    clauseParams_.clear();
    WrittenClause w = writeClause(rows_, n, sort_.entries(), o);
    SQL = w.sql;
    clauseParams_ = std::move(w.params);
}

void QbeDialogModel::fill(const QList<TArCampos>& nombres1, int campos) {
    rows_.clear();
    for (int i = 0; i < campos && i < nombres1.size(); ++i) {
        const TArCampos& c = nombres1[i];
        CriteriaRow row{c.lStDescCampo, c.lStValoCampo, c.lStTipoCampo, c.lStNombCampo};
        if (c.lStTipoCampo == QLatin1String("D") && c.lStValoCampo.isEmpty())
            row.expresion = FStFormatoSesion;
        rows_ << row;
    }
    currentRow_ = rows_.isEmpty() ? -1 : 0;

    indicator_.fill(false);
    chkContr_ = chkEmple_ = false;
    contrato_.fill(QString());
    empleado_.fill(QString());
    layout_ = FilterPageLayout();
    if (!gBoPermiteFiltros) return;
    for (int i = 0; i < kIndicatorCount; ++i)
        indicator_[i] = filters_.valorIndicador.contains(QLatin1Char(kIndicatorLetters[i]));
    chkContr_ = filters_.filtroAdicionalContr;
    chkEmple_ = filters_.filtroAdicionalEmple;
    AsignarFiltroAdicional();
    gStTabla.remove('.');
    computeLayout(nombres1);
}

void QbeDialogModel::computeLayout(const QList<TArCampos>& campos) {
    FilterPageLayout l;
    if (FBoNmContr) {
        l.consultasVisible = true;
        l.contratosVisible = false;
        l.indicadorVisible = false;
        l.biodataVisible = true;
        l.wide = true;
        l.left = 7;
        l.width = 578;
        l.employeeGridWidth = 558;
        l.expressionColumnWidth = 400;
    } else {
        l.consultasVisible = TieneCamposContratos(campos);
        l.contratosVisible = true;
        l.indicadorVisible = true;
        l.biodataVisible = !FBoBiEmple;
    }
    layout_ = l;
}

void QbeDialogModel::AsignarFiltroAdicional() {
    contrato_.fill(QString());
    empleado_.fill(QString());
    if (chkContr_) contrato_ = filters_.contrato;
    if (chkEmple_) empleado_ = filters_.empleado;
}

void QbeDialogModel::readBack() {
    QString indicator;
    for (int i = 0; i < kIndicatorCount; ++i)
        if (indicator_[i]) indicator += QLatin1Char(kIndicatorLetters[i]);
    auto allBlank = [](const auto& cells) {
        for (const QString& c : cells)
            if (!c.trimmed().isEmpty()) return false;
        return true;
    };
    if (chkContr_ && allBlank(contrato_)) setFiltroContr(false);
    if (chkEmple_ && allBlank(empleado_)) setFiltroEmple(false);
    filters_.valorIndicador = indicator;
    filters_.filtroAdicionalContr = chkContr_;
    filters_.filtroAdicionalEmple = chkEmple_;
    filters_.contrato = contrato_;
    filters_.empleado = empleado_;
}

void QbeDialogModel::setCurrentRow(int row) {
    currentRow_ = row >= 0 && row < rows_.size() ? row : -1;
}

int QbeDialogModel::UbicarCampoGrid(const QString& text) {
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_[i].descripcion.contains(text, Qt::CaseInsensitive)) {
            currentRow_ = i;
            return i;
        }
    }
    return -1;
}

void QbeDialogModel::appendCampo(int row) {
    if (row >= 0 && row < rows_.size()) rows_[row].expresion += rows_[row].campo;
}

void QbeDialogModel::setOperatorFromCombo(int n) {
    if (currentRow_ >= 0 && n >= 0 && n < kOperatorCount) rows_[currentRow_].expresion = operatorCode(n);
}

QString& QbeDialogModel::cell(Grid grid, int row) {
    scratch_.clear();
    switch (grid) {
        case Grid::Criterios:
            return row >= 0 && row < rows_.size() ? rows_[row].expresion : scratch_;
        case Grid::Contratos:
            return row >= 0 && row < kContractFilterCount ? contrato_[row] : scratch_;
        case Grid::Empleados:
            return row >= 0 && row < kEmployeeFilterCount ? empleado_[row] : scratch_;
    }
    return scratch_;
}

void QbeDialogModel::appendOperator(Grid grid, int row, int n) {
    if (n < 0 || n >= kOperatorCount) return;
    cell(grid, row) += operatorCode(n);
}

void QbeDialogModel::insertarFecha(int row, const QString& fecha) {
    if (row < 0 || row >= rows_.size() || fecha == QLatin1String("Unknown")) return;
    dt::TDateTime date = 0;
    if (!fmt::tryStrToDate(fecha, date)) return;
    const QString text = fmt::formatDateTime(FStFormatoFecha, date);
    QString& e = rows_[row].expresion;
    if (e.trimmed() == FStFormatoSesion) e.clear();
    e = e.isEmpty() ? text : e.trimmed() + " '" + text + "'";
}

QString QbeDialogModel::hintAt(Grid grid, int row, int column) const {
    if (column != 0 || row < 0) return kGridHint;
    switch (grid) {
        case Grid::Criterios:
            return row < rows_.size() ? rows_[row].descripcion : kGridHint;
        case Grid::Contratos:
            return row < kContractFilterCount ? contractFilterColumns()[row].label : kGridHint;
        case Grid::Empleados:
            return row < kEmployeeFilterCount ? employeeFilterColumns()[row].label : kGridHint;
    }
    return kGridHint;
}

void QbeDialogModel::setDescending(bool descending) {
    descending_ = descending;
    sort_.setDescending(descending);
}

void QbeDialogModel::Ordenar() {
    if (currentRow_ >= 0) sort_.Ordenar(rows_[currentRow_].campo, descending_);
}

void QbeDialogModel::setIndicatorChecked(int index, bool checked) {
    if (index >= 0 && index < kIndicatorCount) indicator_[index] = checked;
}

void QbeDialogModel::setFiltroContr(bool on) {
    chkContr_ = on;
    if (!on) contrato_.fill(QString());
}

void QbeDialogModel::setFiltroEmple(bool on) {
    chkEmple_ = on;
    if (!on) empleado_.fill(QString());
}

void QbeDialogModel::setFormatoFechaMenu(const QString& caption) {
    FStFormatoFecha = QString(caption).remove('&');
}

void QbeDialogModel::Aceptar() {
    bool anyIndicator = false;
    for (bool b : indicator_) anyIndicator = anyIndicator || b;
    if (chkContr_ || chkEmple_ || anyIndicator) gBoPregTodo = false;
}

bool QbeDialogModel::noCriterion() const {
    for (const CriteriaRow& r : rows_)
        if (!r.expresion.trimmed().isEmpty() && r.expresion != FStFormatoSesion) return false;
    return true;
}

QString QbeDialogModel::criteriaError() const {
    try {
        ClauseOptions o;
        o.tabla = gStTabla;
        o.placeholder = FStFormatoSesion;
        o.dateFormat = FStFormatoFecha;
        writeClause(rows_, int(rows_.size()), sort_.entries(), o);
        CriteriaCompiler filters({}, QStringLiteral("QBF"));
        QString where;
        if (chkContr_)
            for (int i = 0; i < kContractFilterCount; ++i)
                AsignarValorCampo(QStringLiteral("NM_CONTR"), where,
                                  QLatin1String(contractFilterColumns()[i].column), contrato_[i], filters,
                                  contractFilterColumns()[i].label);
        if (chkEmple_)
            for (int i = 0; i < kEmployeeFilterCount; ++i)
                AsignarValorCampo(QStringLiteral("BI_EMPLE"), where,
                                  QLatin1String(employeeFilterColumns()[i].column), empleado_[i], filters,
                                  employeeFilterColumns()[i].label);
    } catch (const CriterionError& e) {
        return e.message();
    }
    return {};
}

CloseCheck QbeDialogModel::closeCheck() const {
    if (!criteriaError().isEmpty()) return CloseCheck::Invalid;
    if (!noCriterion()) return CloseCheck::Close;
    if (gBoRestringe) return CloseCheck::Restricted;
    if (gBoPregTodo) return CloseCheck::AskAll;
    return CloseCheck::Close;
}

bool QbeDialogModel::confirmClose(ui::Dialogs& dialogs) const {
    switch (closeCheck()) {
        case CloseCheck::Invalid:
            dialogs.MessageBox(criteriaError(), QString(), ui::mtError, ui::mbOK);
            return false;
        case CloseCheck::Restricted:
            dialogs.MessageBox(kRestringido, QString(), ui::mtWarning, ui::mbOK);
            return false;
        case CloseCheck::AskAll:
            return dialogs.MessageBox(kTodos, QString(), ui::mtConfirmation, ui::mbYes | ui::mbNo) ==
                   ui::mrYes;
        case CloseCheck::Close:
            break;
    }
    return true;
}

bool QbeDialogModel::accept(ui::Dialogs& dialogs, bool enterKey) {
    if (!enterKey) Aceptar();
    return confirmClose(dialogs);
}

void QbeDialogModel::limpiarGrilla() {
    for (CriteriaRow& r : rows_) r.expresion = r.tipo == QLatin1String("D") ? FStFormatoSesion : QString();
}

void QbeDialogModel::LimpiarConsulta() {
    limpiarGrilla();
    indicator_.fill(false);
    setFiltroContr(false);
    setFiltroEmple(false);
}

void QbeDialogModel::SetupConsultas() {
    consultas_->SetupConsultas();
}

void QbeDialogModel::VisualizaConsulta(const QString& name) {
    consultas_->setFocused(consultas_->indexOf(name));
    sort_.limpiarLb();
    QStringList campos;
    for (const CriteriaRow& r : rows_) campos << r.campo;
    const QHash<QString, QString> values = consultas_->readCriteria(name, campos);
    const QChar separator = fmt::settings().dateSeparator;
    for (CriteriaRow& r : rows_) {
        QString v = values.value(r.campo);
        // A mask stored under another date format would never match: the current one replaces it.
        if (r.tipo == QLatin1String("D") && holdsDateMask(v, separator) &&
            v.trimmed() != FStFormatoFecha.trimmed())
            v = FStFormatoFecha;
        r.expresion = v;
    }
    for (const QString& entry : consultas_->readOrder(name)) sort_.append(entry);
}

QString QbeDialogModel::nuevaConsulta() {
    const QString name = consultas_->create();
    GuardarExpresion(name);
    GuardarOrdenamiento(name);
    return name;
}

void QbeDialogModel::GuardarExpresion(const QString& name) {
    QList<QPair<QString, QString>> criteria;
    for (const CriteriaRow& r : rows_) {
        const QString v = SavedQueries::fold(r.expresion.trimmed());
        if (!v.isEmpty()) criteria << qMakePair(r.campo, v);
    }
    consultas_->writeCriteria(name, criteria);
}

void QbeDialogModel::GuardarOrdenamiento(const QString& name) {
    consultas_->writeOrder(name, sort_.entries());
}

bool QbeDialogModel::BorraConsulta(const QString& name) {
    return consultas_->remove(name);
}

void QbeDialogModel::renombrarConsulta(const QString& oldName, const QString& newName) {
    consultas_->rename(oldName, newName);
}

void QbeDialogModel::focusConsulta(int index) {
    if (index < 0 || index >= consultas_->items().size()) return;
    VisualizaConsulta(consultas_->items()[index].caption);
}

void QbeDialogModel::anteriorConsulta() {
    const int f = consultas_->focused();
    if (f < 0)
        focusConsulta(0);
    else if (f > 0)
        focusConsulta(f - 1);
}

void QbeDialogModel::siguienteConsulta() {
    const int f = consultas_->focused();
    const int last = std::min<int>(consultas_->FConsultas, consultas_->items().size()) - 1;
    if (f < 0)
        focusConsulta(0);
    else if (f < last)
        focusConsulta(f + 1);
}

}  // namespace veltra::qbe
