#include "qbe/qbe_types.h"

namespace veltra::qbe {

const std::array<FilterColumn, kContractFilterCount>& contractFilterColumns() {
    using C = FilterComparison;
    static const std::array<FilterColumn, kContractFilterCount> t = {{
        {"FCodCarg", "NM_CONTR", "COD_CARG", QStringLiteral("Cargo"), C::Like},
        {"FCodCcos", "NM_CONTR", "COD_CCOS", QStringLiteral("Centro de Costo"), C::Equality},
        {"FCodCenp", "NM_CONTR", "COD_CENP", QStringLiteral("Centro de Trabajo"), C::Equality},
        {"FCodArea", "NM_CONTR", "COD_AREA", QStringLiteral("Area de Riesgo"), C::Equality},
        {"FCodGpro", "NM_CONTR", "COD_GPRO", QStringLiteral("Grupo de Prototipos"), C::Equality},
        {"FCodTnom", "NM_CONTR", "COD_TNOM", QStringLiteral("Clase de Nómina"), C::Equality},
        {"FTipCont", "NM_CONTR", "TIP_CONT", QStringLiteral("Tipo de Contrato"), C::Like},
        {"FTipSala", "NM_CONTR", "TIP_SALA", QStringLiteral("Tipo de Salario"), C::Like},
        {"FForPago", "NM_CONTR", "FOR_PAGO", QStringLiteral("Forma de Pago"), C::Like},
        {"FCodArbo", "NM_CONTR", "COD_ARBO", QStringLiteral("Arbol"), C::Equality},
        {"FIdeArbo", "NM_CONTR", "IDE_ARBO", QStringLiteral("Identificador de Arbol"), C::Like},
        {"FCodNiv1", "NM_CONTR", "COD_NIV1", QStringLiteral("Código Nivel 1"), C::Equality},
        {"FCodNiv2", "NM_CONTR", "COD_NIV2", QStringLiteral("Código Nivel 2"), C::Equality},
        {"FCodNiv3", "NM_CONTR", "COD_NIV3", QStringLiteral("Código Nivel 3"), C::Equality},
        {"FCodNiv4", "NM_CONTR", "COD_NIV4", QStringLiteral("Código Nivel 4"), C::Equality},
        {"FCodNiv5", "NM_CONTR", "COD_NIV5", QStringLiteral("Código Nivel 5"), C::Equality},
        {"FCodNiv6", "NM_CONTR", "COD_NIV6", QStringLiteral("Código Nivel 6"), C::Equality},
        {"FCodNiv7", "NM_CONTR", "COD_NIV7", QStringLiteral("Código Nivel 7"), C::Equality},
        {"FRmtNive", "NM_CONTR", "RMT_NIVE", QStringLiteral("Dependencia"), C::Equality},
        {"FFecCont", "NM_CONTR", "FEC_INGR", QStringLiteral("Fecha de Contrato"), C::QuotedEquality},
    }};
    return t;
}

const std::array<FilterColumn, kEmployeeFilterCount>& employeeFilterColumns() {
    using C = FilterComparison;
    static const std::array<FilterColumn, kEmployeeFilterCount> t = {{
        {"FNomEmpl", "BI_EMPLE", "NOM_EMPL", QStringLiteral("Nombres"), C::Like},
        {"FApeEmpl", "BI_EMPLE", "APE_EMPL", QStringLiteral("Apellidos"), C::Like},
        {"FTipDocu", "BI_EMPLE", "TIP_DOCU", QStringLiteral("Tipo de Documento"), C::Like},
        {"FCodInte", "BI_EMPLE", "COD_INTE", QStringLiteral("Código Interno"), C::Like},
        {"FSexEmpl", "BI_EMPLE", "SEX_EMPL", QStringLiteral("Sexo"), C::Like},
        {"FNaciona", "BI_EMPLE", "NAC_IONA", QStringLiteral("Nacionalidad"), C::Like},
        {"FFecNaci", "BI_EMPLE", "FEC_NACI", QStringLiteral("Fecha de Nacimiento"), C::Equality},
        {"FEstCivi", "BI_EMPLE", "EST_CIVI", QStringLiteral("Estado Civil"), C::Like},
    }};
    return t;
}

QString indicatorCaption(int index) {
    static const char* const captions[kIndicatorCount] = {"Activos", "Inactivos", "Pensionados", "Jubilados",
                                                          "Beneficiarios"};
    return index >= 0 && index < kIndicatorCount ? QString::fromLatin1(captions[index]) : QString();
}

bool QbeFilters::anyContrato() const {
    for (const QString& e : contrato)
        if (!e.trimmed().isEmpty()) return true;
    return false;
}

bool QbeFilters::anyEmpleado() const {
    for (const QString& e : empleado)
        if (!e.trimmed().isEmpty()) return true;
    return false;
}

bool needsJoin(const QbeFilters& f) {
    return f.filtroAdicionalContr || f.filtroAdicionalEmple || !f.valorIndicador.isEmpty();
}

}  // namespace veltra::qbe
