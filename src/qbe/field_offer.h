// Which fields of a dataset the query-by-example dialog offers, under which column names, with
// which type letter, and which criteria typed earlier they get back.
// Pure functions over field descriptions; safe from any thread.
#pragma once

#include "platform/data/packet.h"
#include "qbe/qbe_types.h"

#include <QHash>
#include <QList>
#include <QStringList>

namespace veltra::qbe {

// What the field list needs to know of one dataset field.
struct QbeFieldInfo {
    QString name;
    QString displayLabel;
    data::FieldType type = data::FieldType::String;
    bool visible = true;
    bool calculated = false;
    bool lookup = false;
};

// The component's settings that decide the offer and the column names.
struct FieldOfferSettings {
    bool refrescar = false;  // COD_EMPR is offered only then
    bool auditor = false;    // the audit columns are offered only then
    bool exJoin = false;     // names come from the select list
    bool exAlias = false;    // names are qualified with tabEmpr
    QString tabEmpr;
    QStringList campos;  // select-list names, by field index
};

// "S", "D", "M" or "I" for a field type.
QString tipoCampo(data::FieldType type);

// The kept criteria of a field list, keyed by the upper-cased unqualified column name (at most
// eight characters after the first "." of a qualified one).
QHash<QString, QString> keptCriteria(const QList<TArCampos>& campos);

// ActualizarCampos: the new field list. CAS_CONT is taken out of or put into camposExcluir
// according to whether the dataset shows it.
QList<TArCampos> ActualizarCampos(const QList<QbeFieldInfo>& fields, const QList<TArCampos>& previous,
                                  QStringList& camposExcluir, const FieldOfferSettings& settings);

// Some record names the contract number (the dataset holds one row per contract).
bool TieneCampoNumContrato(const QList<TArCampos>& campos);
// Some record names the employee code.
bool TieneCamposContratos(const QList<TArCampos>& campos);

}  // namespace veltra::qbe
