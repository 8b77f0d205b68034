// The values the query-by-example component and its dialog exchange: the description of one
// offered field with its kept criterion, the filter page's expressions and activity indicator,
// and the fixed tables of filter columns and indicator letters.
// Plain values: copy them freely; the tables are immutable and may be read from any thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

namespace veltra::qbe {

// One field offered to the dialog; the dialog writes the typed criterion back into it.
struct TArCampos {
    QString lStNombCampo;  // column name as SQL names it, qualified or not
    QString lStDescCampo;  // display label
    QString lStTipoCampo;  // "S" text, "D" date, "M" memo, "I" anything else
    QString lStValoCampo;  // the criterion last typed for the field
};

// A kept criterion carried across a rebuild of the field list.
struct TValorCampo {
    QString VAL_CAMP;
};

// How a filter expression is compared with its column.
enum class FilterComparison { Like, Equality, QuotedEquality };

struct FilterColumn {
    const char* field;   // the component's field name, "FCodCarg"
    const char* table;   // "NM_CONTR" or "BI_EMPLE"
    const char* column;  // "COD_CARG"
    QString label;       // the dialog's row label
    FilterComparison comparison;
};

inline constexpr int kContractFilterCount = 20;
inline constexpr int kEmployeeFilterCount = 8;

// The contract filters (NM_CONTR) and employee filters (BI_EMPLE) in the order they are applied.
const std::array<FilterColumn, kContractFilterCount>& contractFilterColumns();
const std::array<FilterColumn, kEmployeeFilterCount>& employeeFilterColumns();

// The activity indicator letters in their fixed order, and the dialog's captions for them.
inline constexpr char kIndicatorLetters[] = {'A', 'I', 'P', 'J', 'B'};
inline constexpr int kIndicatorCount = 5;
QString indicatorCaption(int index);  // "Activos", "Inactivos", ...

// What the component keeps between clicks and the dialog's page of filters edits.
struct QbeFilters {
    bool filtroAdicionalContr = false;                   // contract filters active
    bool filtroAdicionalEmple = false;                   // employee filters active
    std::array<QString, kContractFilterCount> contrato;  // FCodCarg .. FFecCont
    std::array<QString, kEmployeeFilterCount> empleado;  // FNomEmpl .. FEstCivi
    QString valorIndicador;                              // letters of A, I, P, J, B

    bool operator==(const QbeFilters&) const = default;
    // At least one expression of the group is not blank.
    bool anyContrato() const;
    bool anyEmpleado() const;
};

// The component rebuilds its statement with the contract and employee joins for this state.
bool needsJoin(const QbeFilters& f);

}  // namespace veltra::qbe
