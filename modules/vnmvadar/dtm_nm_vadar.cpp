/*
 * Builds the SQL that lists employee contracts having payroll movements in a date range, and sets
 * up the three datasets that carry it and its companion queries to the server. The constructor
 * gives the employee dataset its fields, parameters and an initial statement; setConnection then
 * points all three datasets at one provider. asignarSentencia swaps the statement for a chosen
 * source table and leaves the dataset closed, so opening it again is a separate step. Each opening
 * of that dataset refreshes the record count text and announces it through a signal.
 */
#include "modules/vnmvadar/dtm_nm_vadar.h"

#include "controls/s_client_dataset.h"
#include "language/component_access.h"

#include <QStringList>

namespace veltra::forms {

namespace {

// Ends inside an open EXISTS parenthesis, which statement() must close. Movements are only tested
// there, not joined, so a contract with fifty movements still gives one row. The joins are inner
// ones: a contract with no matching employee or position row drops out.
QStringList statementHead() {
    return {"SELECT",
            "A.COD_EMPR,A.COD_EMPL,NOM_EMPL,APE_EMPL,NRO_CONT ,A.IND_ACTI,",
            "COD_TNOM,COD_CCOS,COD_CENP,COD_GPRO,A.SUE_BASI,CON_FIJ1,",
            "CON_FIJ2,CON_FIJ3,COD_INTE,A.COD_CARG,CG.NOM_CARG, RMT_NIVE,",
            "A.ACT_ESTA ,A.ACT_USUA ,A.ACT_HORA,A.COD_NIV1,A.COD_NIV2,",
            "A.COD_NIV3,A.COD_NIV4,A.COD_NIV5,A.COD_NIV6,A.COD_NIV7,",
            "A.TIP_SALA, A.FEC_INGR, B.REL_EMPL",
            "FROM  NM_CONTR A,BI_EMPLE B, BI_CARGO CG",
            "WHERE A.COD_EMPR = B.COD_EMPR",
            "AND A.COD_EMPL = B.COD_EMPL",
            "AND A.COD_EMPR= CG.COD_EMPR",
            "AND A.COD_CARG = CG.COD_CARG",
            "AND EXISTS (",
            "  SELECT 1"};
}

// `tipos` has three states: null leaves the payment type condition out, an empty text matches no
// movement, and a list such as 'N','P' becomes IN ('N','P'). Both texts are concatenated into the
// SQL as they are, so they must come from fixed literals and not from user input.
QString statement(const QString& tabla, const QString* tipos) {
    QStringList l = statementHead();
    // The inner query is tied to the outer contract by company, employee and contract number. Both
    // date limits are inclusive.
    l << "  FROM " + tabla + " C"
      << "  WHERE C.COD_EMPR = A.COD_EMPR"
      << "    AND C.COD_EMPL = A.COD_EMPL"
      << "\tAND C.NRO_CONT = A.NRO_CONT"
      << "\tAND C.FEC_ACUM >= :pFEC_INIC"
      << "\tAND C.FEC_ACUM <= :pFEC_FINA";
    // No type chosen selects no movement; "IN ()" would not even parse.
    if (tipos) l << "\tAND C.TIP_NOMI IN (" + (tipos->isEmpty() ? QStringLiteral("NULL") : *tipos) + ")";
    // Discards movements whose concept is listed in NM_PROTO for the given prototype. A contract
    // stays if at least one movement in range has a concept outside that list; a prototype with no
    // rows excludes nothing.
    l << "\tAND NOT EXISTS ("
      << "\t SELECT 1"
      << "\t  FROM NM_PROTO P"
      << "\t  WHERE P.COD_EMPR = C.COD_EMPR"
      << "\t    AND P.COD_CONC = C.COD_CONC"
      << "\t\tAND P.COD_PROT = :pCOD_PROT"
      << "\t)"
      << ")";
    return l.join(QStringLiteral("\r\n"));
}

data::FieldDef fieldDef(const char* name, data::FieldType type, const char* label, int size = 0,
                        bool required = false) {
    // The label is read as UTF-8 because the captions carry accents; names are plain ASCII column
    // names.
    data::FieldDef d;
    d.Name = QLatin1String(name);
    d.DataType = type;
    d.DisplayLabel = QString::fromUtf8(label);
    d.Size = size;
    d.Required = required;
    return d;
}

void addEmployeeFields(data::ClientDataSet& ds) {
    using T = data::FieldType;
    // These names follow the select list of statementHead() column for column, so a column added
    // or removed there needs the same change here.
    const data::FieldDef defs[] = {
        fieldDef("COD_EMPR", T::SmallInt, "Empresa", 0, true),
        fieldDef("COD_EMPL", T::Float, "Identificación", 0, true),
        fieldDef("NOM_EMPL", T::String, "Nombres", 40),
        fieldDef("APE_EMPL", T::String, "Apellidos", 40),
        fieldDef("NRO_CONT", T::FixedChar, "Contrato", 12, true),
        fieldDef("IND_ACTI", T::FixedChar, "Indicador de Actividad", 1),
        fieldDef("COD_TNOM", T::SmallInt, "Clase Nómina"),
        fieldDef("COD_CCOS", T::SmallInt, "Centro de Costos"),
        fieldDef("COD_CENP", T::SmallInt, "Centro de Pago"),
        fieldDef("COD_GPRO", T::SmallInt, "Grupo Prototipos"),
        fieldDef("SUE_BASI", T::Float, "Sueldo Básico"),
        fieldDef("CON_FIJ1", T::Float, "Concepto Fijo 1"),
        fieldDef("CON_FIJ2", T::Float, "Concepto Fijo 2"),
        fieldDef("CON_FIJ3", T::Float, "Concepto Fijo 3"),
        fieldDef("COD_INTE", T::String, "Código Interno", 20),
        fieldDef("COD_CARG", T::FixedChar, "Cargo", 6),
        fieldDef("NOM_CARG", T::String, "Nombre Cargo", 40),
        fieldDef("RMT_NIVE", T::Integer, "Dependencia"),
        fieldDef("ACT_ESTA", T::FixedChar, "Estado", 1, true),
        fieldDef("ACT_USUA", T::FixedChar, "Usuario", 8, true),
        fieldDef("ACT_HORA", T::DateTime, "Hora", 0, true),
        fieldDef("COD_NIV1", T::Integer, "Nivel 1"),
        fieldDef("COD_NIV2", T::Integer, "Nivel 2"),
        fieldDef("COD_NIV3", T::Integer, "Nivel 3"),
        fieldDef("COD_NIV4", T::Integer, "Nivel 4"),
        fieldDef("COD_NIV5", T::Integer, "Nivel 5"),
        fieldDef("COD_NIV6", T::Integer, "Nivel 6"),
        fieldDef("COD_NIV7", T::Integer, "Nivel 7"),
        fieldDef("TIP_SALA", T::FixedChar, "Tipo Salario", 1),
        fieldDef("FEC_INGR", T::DateTime, "Fecha Ingreso"),
        fieldDef("REL_EMPL", T::String, "Doc. Id.", 20),
    };
    for (const data::FieldDef& d : defs) ds.AddField(d);
}

}  // namespace

TDtmNmVadar::TDtmNmVadar(QObject* parent)
    : QObject(parent),
      qryNmVadar_(std::make_unique<controls::SClientDataSet>()),
      qryTemporal_(std::make_unique<data::ClientDataSet>()),
      qryNmTprot_(std::make_unique<controls::SClientDataSet>()) {
    using T = data::FieldType;
    controls::SClientDataSet& emp = *qryNmVadar_;
    emp.setName("QryNmVadar").setProviderName("DtsPNmVadar").setIndexFieldNames("COD_EMPL;NRO_CONT");
    addEmployeeFields(emp);
    // The names must match the :pFEC_INIC, :pFEC_FINA and :pCOD_PROT markers written by
    // statement(). The values are only initial ones.
    emp.GetParams().CreateParam(T::DateTime, "pFEC_INIC").setValue(Variant::date(0));
    emp.GetParams().CreateParam(T::DateTime, "pFEC_FINA").setValue(Variant::date(0));
    emp.GetParams().CreateParam(T::Integer, "pCOD_PROT").setValue(Variant(-1));
    emp.setCommandText(sentenciaInicial());
    emp.AfterOpen = [this](data::ClientDataSet& ds) { QryNmVadarAfterOpen(ds); };
    // the employees' labels are the data module's to translate: the list and the selection show them
    new language::DataSetComponent(this, QStringLiteral("QryNmVadar"), &emp);

    qryTemporal_->setName("QryTemporal").setProviderName("DtsPTemporal");

    controls::SClientDataSet& prot = *qryNmTprot_;
    prot.setSAuditFields(true);
    prot.setName("QryNmTprot").setProviderName("DtsPNmTprot");
    prot.GetParams().CreateParam(T::SmallInt, "PSM_COD_EMPR");
    prot.GetParams().CreateParam(T::SmallInt, "PSM_COD_PROT");
    prot.AddField(fieldDef("COD_PROT", T::SmallInt, "", 0, true));
    prot.AddField(fieldDef("NOM_PROT", T::String, "", 40));
}

TDtmNmVadar& TDtmNmVadar::setConnection(data::IProvider* connection) {
    qryNmVadar_->setRemoteServer(connection);
    qryTemporal_->setRemoteServer(connection);
    qryNmTprot_->setRemoteServer(connection);
    return *this;
}

TDtmNmVadar& TDtmNmVadar::asignarSentencia(FuenteDatos fuente) {
    // Closed before the text changes, so rows of the former statement do not remain open under the
    // new one.
    qryNmVadar_->Close();
    qryNmVadar_->setCommandText(sentenciaEmpleados(fuente));
    return *this;
}

void TDtmNmVadar::QryNmVadarAfterOpen(data::ClientDataSet& dataSet) {
    // The text is stored before the signal goes out, so a receiver that reads it back gets the new
    // count.
    nroRegistros_ = textoNroRegistros(dataSet.RecordCount());
    emit nroRegistrosChanged(nroRegistros_);
}

TDtmNmVadar::~TDtmNmVadar() = default;

QString TDtmNmVadar::TipNomi(const TiposNomina& t) {
    // The letters come out in this table's order, whatever order the boxes were ticked in: normal
    // and primas give 'N','P'. With nothing ticked the result is empty.
    const std::pair<bool, const char*> boxes[] = {
        {t.normal, "'N'"},    {t.vacaciones, "'V'"},         {t.definitiva, "'D'"},  {t.adicional, "'A'"},
        {t.cesantias, "'C'"}, {t.primasExtralegales, "'X'"}, {t.extranomina, "'E'"}, {t.primas, "'P'"}};
    QStringList letters;
    for (const auto& [checked, letter] : boxes)
        if (checked) letters << QLatin1String(letter);
    return letters.join(',');
}

TDtmNmVadar& TDtmNmVadar::setTiposNomina(const TiposNomina& tipos) {
    // Only stores the choice; a statement already assigned to the dataset keeps its old type list.
    tipos_ = tipos;
    return *this;
}

QString TDtmNmVadar::tablaFuente(FuenteDatos fuente) {
    // Any value other than Acumulados falls to NM_PRENO.
    return fuente == FuenteDatos::Acumulados ? QStringLiteral("NM_ACUMU") : QStringLiteral("NM_PRENO");
}

QString TDtmNmVadar::sentenciaEmpleados(FuenteDatos fuente, const TiposNomina& tipos) {
    const QString list = TipNomi(tipos);
    // Always passes a list, even an empty one, so the type condition is present in every statement
    // built here.
    return statement(tablaFuente(fuente), &list);
}

QString TDtmNmVadar::sentenciaInicial() {
    // The null pointer omits the type condition, unlike an empty choice, which would select
    // nothing.
    return statement(QStringLiteral("NM_ACUMU"), nullptr);
}

QString TDtmNmVadar::textoNroRegistros(int count) {
    return "Nro. Registros ( " + QString::number(count) + ")";
}

}  // namespace veltra::forms
