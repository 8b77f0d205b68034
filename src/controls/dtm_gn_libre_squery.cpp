// TDtmGnLibre: the direct-query forms of ReConsultar and VerOrden. They work on the data access
// wrappers, a layer above the shared data module, so they are built with the wrappers.
#include "library/dtm_gn_libre.h"
#include "library/query_helpers.h"

#include "controls/s_query.h"
#include "platform/db/sql_text.h"
#include "platform/error.h"

namespace veltra::library {

using data::FieldType;

namespace {

// The direct query keeps no declared types: each value goes by its own kind.
FieldType typeOf(const Variant& v) {
    switch (v.type()) {
        case VarType::SmallInt:
            return FieldType::SmallInt;
        case VarType::Integer:
            return FieldType::Integer;
        case VarType::Int64:
            return FieldType::LargeInt;
        case VarType::Double:
        case VarType::Currency:
            return FieldType::Float;
        case VarType::Date:
            return FieldType::DateTime;
        case VarType::Boolean:
            return FieldType::Boolean;
        case VarType::ByteArray:
            return FieldType::Blob;
        default:
            return FieldType::String;
    }
}

// The value as its parameter keeps it.
Variant bound(const Variant& v) {
    return typeOf(v) == FieldType::Float ? Variant(v.toDouble()) : v;
}

QStringList parameterNames(const SQuery& q) {
    QStringList names;
    for (const QString& n : db::toPositional(const_cast<SQuery&>(q).SQL().join(QLatin1Char('\n'))).names)
        if (!names.contains(n, Qt::CaseInsensitive)) names << n;
    return names;
}

}  // namespace

void TDtmGnLibre::ReConsultar(SQuery& Consulta, const VariantArray& pArParams) {
    ReConsultar(Consulta, pArParams, false);
}

void TDtmGnLibre::ReConsultar(SQuery& Consulta, const VariantArray& pArParams, bool ForceOpen) {
    const QStringList names = parameterNames(Consulta);
    if (pArParams.size() > names.size())
        throw Error(QStringLiteral("List index out of bounds (%1)").arg(names.size()));
    // the same values on an open query: nothing to read again
    bool same = Consulta.Active();
    for (int i = 0; same && i < pArParams.size(); ++i)
        same = !pArParams[i].isEmptyOrNull() && bound(pArParams[i]) == Consulta.ParamValue(names[i]);
    if (ForceOpen || !same) {
        Consulta.Close();
        for (int i = 0; i < pArParams.size(); ++i) {
            const Variant& v = pArParams[i];
            if (!v.isEmptyOrNull()) Consulta.ParamByName(names[i], bound(v), typeOf(v));
        }
        for (int i = 0; i < names.size(); ++i)
            if (Consulta.ParamValue(names[i]).isEmptyOrNull())
                throw Error(QStringLiteral("No se ha asignado el parámetro %1 de la consulta %2")
                                .arg(i + 1)
                                .arg(Consulta.Name));
        Consulta.Open();
    }
}

void TDtmGnLibre::VerOrden(SQuery& pQuery, const QString& pStFiltro) {
    const std::optional<QStringList> wanted = query::orderColumns(pStFiltro);
    if (!wanted) throw Error(query::orderRefusedText(pStFiltro, pQuery.SMainTable));
    const QStringList previous = pQuery.SQL();
    const bool wasOpen = !pQuery.result().fields.isEmpty();
    auto restore = [&] {
        pQuery.SQL() = previous;
        if (wasOpen) pQuery.Open();
    };
    pQuery.Close();
    pQuery.SQL() = query::withOrder(previous.join(QLatin1Char('\n')), pStFiltro);
    try {
        pQuery.Open();
    } catch (const Error& e) {
        restore();
        throw Error(query::orderRefusedText(pStFiltro, pQuery.SMainTable) + QStringLiteral(": ") +
                    e.message());
    }
    QStringList columns;
    for (const data::PacketField& f : pQuery.result().fields) columns << f.name;
    if (!query::missingColumn(*wanted, columns).isEmpty()) {
        pQuery.Close();
        restore();
        throw Error(query::orderRefusedText(pStFiltro, pQuery.SMainTable));
    }
}

}  // namespace veltra::library
