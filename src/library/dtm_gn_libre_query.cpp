// TDtmGnLibre: re-opening parameterised client datasets, their WHERE and ORDER BY clauses, and
// finding datasets and grid columns.
#include "library/dtm_gn_libre.h"
#include "library/query_helpers.h"

#include "platform/data/client_dataset.h"
#include "platform/error.h"
#include "platform/ui/application.h"

#include <limits>

namespace veltra::library {

using data::FieldType;

namespace {

[[noreturn]] void listIndexError(int index) {
    throw Error(QStringLiteral("List index out of bounds (%1)").arg(index));
}

Variant smallIntOf(const Variant& v) {
    const std::int32_t n = v.toInt();
    if (n < std::numeric_limits<std::int16_t>::min() || n > std::numeric_limits<std::int16_t>::max())
        throw Error(
            QStringLiteral("Range check error while converting variant of type (%1) into type (SmallInt)")
                .arg(v.typeName()));
    return Variant::smallInt(std::int16_t(n));
}

// A value to its parameter: by the parameter's declared type when it has one of the common kinds,
// otherwise by the value's own kind.
void assignParam(data::Param& p, const Variant& v) {
    switch (p.DataType()) {
        case FieldType::String:
            p.setAsString(v.toString());
            return;
        case FieldType::SmallInt:
            p.setValue(smallIntOf(v));
            return;
        case FieldType::Integer:
            p.setAsInteger(v.toInt());
            return;
        case FieldType::Float:
        case FieldType::Currency:
            p.setAsFloat(v.toDouble());
            return;
        case FieldType::Date:
            p.setAsDate(v.toDateTime());
            return;
        case FieldType::DateTime:
            p.setAsDateTime(v.toDateTime());
            return;
        default:
            break;
    }
    switch (v.type()) {
        case VarType::SmallInt:
            p.setDataType(FieldType::SmallInt).setValue(v);
            return;
        case VarType::Integer:
            p.setAsInteger(v.toInt());
            return;
        case VarType::Double:
        case VarType::Currency:
            p.setAsFloat(v.toDouble());
            return;
        case VarType::Date:
            p.setAsDateTime(v.toDateTime());
            return;
        case VarType::String:
            p.setAsString(v.toString());
            return;
        default:
            p.setValue(v);
            return;
    }
}

bool isInput(const data::Param& p) {
    return p.GetParamType() == data::ParamType::Input || p.GetParamType() == data::ParamType::InputOutput ||
           p.GetParamType() == data::ParamType::Unknown;
}

}  // namespace

bool TDtmGnLibre::ValidaParams(const data::ClientDataSet& Consulta, const VariantArray& pArParams) {
    const data::Params& params = Consulta.GetParams();
    for (int i = 0; i < pArParams.size(); ++i) {
        if (pArParams[i].isEmptyOrNull()) return false;
        if (i >= params.Count()) listIndexError(i);
        if (pArParams[i] != params[i].Value()) return false;
    }
    return true;
}

void TDtmGnLibre::ReConsultar(data::ClientDataSet& Consulta, const VariantArray& pArParams) {
    ReConsultar(Consulta, pArParams, false);
}

void TDtmGnLibre::ReConsultar(data::ClientDataSet& Consulta, const VariantArray& pArParams, bool ForceOpen) {
    if (ForceOpen || !Consulta.Active() || !ValidaParams(Consulta, pArParams)) {
        Consulta.Close();
        data::Params& params = Consulta.GetParams();
        if (pArParams.size() > params.Count()) listIndexError(params.Count());
        for (int i = 0; i < pArParams.size(); ++i)
            if (!pArParams[i].isEmptyOrNull()) assignParam(params[i], pArParams[i]);
        for (int i = 0; i < params.Count(); ++i)
            if (isInput(params[i]) && params[i].IsNull())
                throw Error(QStringLiteral("No se ha asignado el parámetro %1 de la consulta %2")
                                .arg(i + 1)
                                .arg(Consulta.Name()));
        Consulta.Open();
    }
    if (Consulta.Active() && !Consulta.IsEmpty()) Consulta.First();
}

QString TDtmGnLibre::SentenciaWhere(const data::ClientDataSet& pQry) {
    return query::whereClause(pQry.CommandText());
}

void TDtmGnLibre::VerOrden(data::ClientDataSet& pQuery, const QString& pStFiltro) {
    const std::optional<QStringList> wanted = query::orderColumns(pStFiltro);
    if (!wanted) throw Error(query::orderRefusedText(pStFiltro, pQuery.Name()));
    const bool wasActive = pQuery.Active();
    // an open query already knows its columns: a wrong list changes nothing at all
    if (wasActive && !query::missingColumn(*wanted, pQuery.FieldNames()).isEmpty())
        throw Error(query::orderRefusedText(pStFiltro, pQuery.Name()));

    const QString previous = pQuery.CommandText();
    auto restore = [&] {
        pQuery.setCommandText(previous);
        if (wasActive) pQuery.Open();
    };
    pQuery.Close();
    pQuery.setCommandText(query::withOrder(previous, pStFiltro).join(QStringLiteral("\r\n")) +
                          QStringLiteral("\r\n"));
    try {
        pQuery.Open();
    } catch (const Error&) {
        restore();
        throw;
    }
    if (!query::missingColumn(*wanted, pQuery.FieldNames()).isEmpty()) {
        pQuery.Close();
        restore();
        throw Error(query::orderRefusedText(pStFiltro, pQuery.Name()));
    }
}

data::ClientDataSet* TDtmGnLibre::BuscarDataset(data::ClientDataSet* pDataset, const QObject* pOwner) {
    if (!pDataset || !pOwner || !pOwner->objectName().contains(QLatin1Char('_'))) return pDataset;
    const QString owner = pOwner->objectName();
    for (QObject* c : ui::application().children()) {
        if (c->objectName().compare(owner, Qt::CaseInsensitive) != 0) continue;
        const auto* component = dynamic_cast<const TDatasetOwner*>(c);
        if (!component) continue;
        if (data::ClientDataSet* found = component->FindDataset(pDataset->Name())) return found;
    }
    return pDataset;
}

int TDtmGnLibre::NumeroColumna(const QStringList& Grilla, const QString& NomCampo) {
    const int i = Grilla.indexOf(NomCampo);
    if (i < 0) listIndexError(Grilla.size());
    return i;
}

}  // namespace veltra::library
