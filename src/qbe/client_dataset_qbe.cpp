#include "qbe/client_dataset_qbe.h"

#include "platform/data/client_dataset.h"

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
