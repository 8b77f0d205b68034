#include "qbe/client_dataset_qbe.h"

#include "platform/data/client_dataset.h"
#include "protocol/selection_params.h"

#include <QRegularExpression>

namespace veltra::qbe {

QString ClientDataSetQbe::commandText() const {
    return ds_.CommandText();
}

void ClientDataSetQbe::setCommandText(const QString& text) {
    ds_.setCommandText(text);
}

void ClientDataSetQbe::close() {
    ds_.Close();
}

void ClientDataSetQbe::open() {
    ds_.Open();
}

QList<QbeFieldInfo> ClientDataSetQbe::fields() const {
    QList<QbeFieldInfo> out;
    for (int i = 0; i < ds_.FieldCount(); ++i) {
        const data::Field& f = ds_.Fields(i);
        QbeFieldInfo info;
        info.name = f.FieldName();
        info.displayLabel = f.DisplayLabel();
        info.type = f.DataType();
        info.visible = f.Visible();
        info.calculated = f.Kind() == data::FieldKind::Calculated;
        info.lookup = f.Kind() == data::FieldKind::Lookup;
        out << info;
    }
    return out;
}

bool ClientDataSetQbe::hasField(const QString& name) const {
    return ds_.FindField(name) != nullptr;
}

}  // namespace veltra::qbe

namespace veltra::qbe {

bool ClientDataSetQbe::isSelectionParam(const QString& name) {
    return protocol::isSelectionParam(name);
}

void ClientDataSetQbe::setSelectionParams(const QList<data::ParamValue>& params) {
    data::Params& own = ds_.GetParams();
    QStringList stale;
    for (int i = 0; i < own.Count(); ++i)
        if (isSelectionParam(own[i].Name())) stale << own[i].Name();
    for (const QString& name : stale) own.Remove(name);
    for (const data::ParamValue& p : params) own.CreateParam(p.dataType, p.name).setValue(p.value);
}

}  // namespace veltra::qbe
