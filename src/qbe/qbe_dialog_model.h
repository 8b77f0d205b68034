// The query-by-example dialog as a model: the criteria grid (description, expression, type,
// column), the sort list, the filter page (flags, 28 expressions, activity indicator), the date
// formats, the restriction and ask-all flags, the saved queries, and every operation the
// dialog's buttons, menus and cells call. The widget draws this state and forwards the user's
// actions here; without a widget, a presenter function plays the user's part.
// One instance per click of the component; main thread only.
#pragma once

#include "qbe/clause_writer.h"
#include "qbe/qbe_types.h"
#include "qbe/saved_queries.h"
#include "qbe/sort_list.h"

#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <memory>

namespace veltra::ui {
class Dialogs;
}

namespace veltra::qbe {

// Which pages and groups of the filter page are shown, and how wide they are.
struct FilterPageLayout {
    bool consultasVisible = false;  // page "&Consultas"
    bool contratosVisible = false;  // its page "Contratos"
    bool indicadorVisible = false;  // the "  Realizar Filtro por  " group
    bool biodataVisible = false;    // its page "Biodata"
    bool wide = false;
    int left = 167;
    int width = 416;
    int employeeGridWidth = 400;
    int expressionColumnWidth = 188;
};

// What closing with accept needs first.
enum class CloseCheck {
    Close,       // nothing to ask
    Invalid,     // a criterion the grammar refuses: its message, and the dialog stays
    Restricted,  // "Query Restringido a Filtrar Siempre": the dialog stays
    AskAll,      // "Consulta Todos los Registros ?": No keeps the dialog open
};

class QbeDialogModel {
  public:
    enum class Grid { Criterios, Contratos, Empleados };
    // Shows the dialog over the model until it closes; true when it closed with accept.
    using Presenter = std::function<bool(QbeDialogModel&)>;

    explicit QbeDialogModel(const QString& ownerClassName);
    ~QbeDialogModel();

    QbeDialogModel& setPresenter(Presenter presenter);

    // The entry of the component: fills the dialog from the component's state, shows it and,
    // on accept, appends the clause to pStSQL. The filters are written back in every case.
    bool FboGn_LlamarQBE(bool pBoBiEmple, bool pBoNmContr, bool pBoPermiteFiltros, const QString& pStTabla,
                         QbeFilters& filters, QList<TArCampos>& pArCampos, qint16 pSiCantCamp,
                         qint16 pSiIndWhere, QString& pStSQL, bool pBoRestringe, bool pBoPregTodo,
                         const QString& pStFormatoFecha);
    bool ejecutarQBE(QList<TArCampos>& nombres1, qint16 campos, qint16 clauswhere, QString& SQL);
    // Raises CriterionError for a criterion the grammar refuses (the kept criteria are written
    // back first).
    void AsignarSQL(QList<TArCampos>& nombres1, qint16 clauswhere, QString& SQL, int CantCampos);
    // The values of the parameters of the last clause written (":QBE1", ...).
    const QList<data::ParamValue>& clauseParams() const { return clauseParams_; }

    // --- the criteria grid (row i of the list is grid row i + 1)
    QList<CriteriaRow>& rows() { return rows_; }
    const QList<CriteriaRow>& rows() const { return rows_; }
    int currentRow() const { return currentRow_; }
    void setCurrentRow(int row);
    // The search box: the first row whose label contains text (any case) becomes current; -1
    // when none does.
    int UbicarCampoGrid(const QString& text);
    // A criterion cell double-clicked: the row's column name is appended.
    void appendCampo(int row);
    // The operator combo: the current row's criterion becomes the code.
    void setOperatorFromCombo(int n);
    // The operator menu: the code is appended to the criterion of `row` in `grid`.
    void appendOperator(Grid grid, int row, int n);
    // A date picked for `row` ("Unknown" when none was): written in FStFormatoFecha.
    void insertarFecha(int row, const QString& fecha);
    // TIPO and CAMPO are read-only.
    static bool isEditableColumn(int column) { return column != 2 && column != 3; }
    // The grid's hint over a cell: the label of a label cell, else the grid's own hint.
    QString hintAt(Grid grid, int row, int column) const;

    // --- the sort list and its buttons
    SortList& sortList() { return sort_; }
    bool descending() const { return descending_; }
    void setDescending(bool descending);  // the radio group
    void Ordenar();                       // the current row's column

    // --- the filter page
    const FilterPageLayout& layout() const { return layout_; }
    bool permiteFiltros() const { return gBoPermiteFiltros; }
    bool indicatorChecked(int index) const { return indicator_[index]; }
    void setIndicatorChecked(int index, bool checked);
    bool filtroContr() const { return chkContr_; }
    bool filtroEmple() const { return chkEmple_; }
    void setFiltroContr(bool on);  // unticking empties the grid's expressions
    void setFiltroEmple(bool on);
    std::array<QString, kContractFilterCount>& contratoCells() { return contrato_; }
    std::array<QString, kEmployeeFilterCount>& empleadoCells() { return empleado_; }
    void AsignarFiltroAdicional();

    // --- dates
    void FormatoFechaSesion() { FStFormatoSesion = FStFormatoFecha; }
    QString FormatoFechaQBE() const { return FStFormatoFecha; }
    void setFormatoFechaMenu(const QString& caption);  // "Formato Fecha" entries

    // --- buttons
    // "Aceptar": an active filter or indicator means the user chose a selection.
    void Aceptar();
    // The closing check for an accept (a refused criterion first, then restriction, then ask-all).
    CloseCheck closeCheck() const;
    // The refusal of the first criterion or filter value the grammar does not accept; empty when
    // every one is accepted.
    QString criteriaError() const;
    // Shows the check's message through `dialogs`; true when the dialog may close with accept.
    bool confirmClose(ui::Dialogs& dialogs) const;
    // "Aceptar" (or the Enter key, which skips its step) followed by the closing check.
    bool accept(ui::Dialogs& dialogs, bool enterKey = false);
    // "Limpiar".
    void LimpiarConsulta();
    void limpiarGrilla();
    void limpiarLb() { sort_.limpiarLb(); }
    bool noCriterion() const;

    // --- saved queries
    SavedQueries& consultas() { return *consultas_; }
    void SetupConsultas();
    void VisualizaConsulta(const QString& name);
    QString nuevaConsulta();  // "Nueva Consulta": answers the new name
    void GuardarExpresion(const QString& name);
    void GuardarOrdenamiento(const QString& name);
    bool BorraConsulta(const QString& name);
    void renombrarConsulta(const QString& oldName, const QString& newName);  // raises on failure
    void focusConsulta(int index);                                           // a click on the list
    void anteriorConsulta();
    void siguienteConsulta();

    // --- the dialog's fields
    QString FStFormatoFecha;
    QString FStFormatoSesion;
    QString FNameOwner;
    bool FBoNmContr = false;
    bool FBoBiEmple = false;
    bool gBoPermiteFiltros = false;
    QString gStTabla;
    bool gBoRestringe = false;
    bool gBoPregTodo = true;

  private:
    void fill(const QList<TArCampos>& nombres1, int campos);
    void readBack();
    void computeLayout(const QList<TArCampos>& campos);
    QString& cell(Grid grid, int row);

    Presenter presenter_;
    QList<CriteriaRow> rows_;
    int currentRow_ = -1;
    SortList sort_;
    bool descending_ = false;
    FilterPageLayout layout_;
    std::array<bool, kIndicatorCount> indicator_{};
    bool chkContr_ = false;
    bool chkEmple_ = false;
    std::array<QString, kContractFilterCount> contrato_;
    std::array<QString, kEmployeeFilterCount> empleado_;
    QbeFilters filters_;  // gBoFiltroAdicional*, gStValorIndicador, gStCodCarg .. gStEstCivi
    std::unique_ptr<SavedQueries> consultas_;
    QString scratch_;
    QList<data::ParamValue> clauseParams_;
};

}  // namespace veltra::qbe
