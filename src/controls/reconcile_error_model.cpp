#include "controls/reconcile_error_model.h"

namespace veltra::controls {

const QString ReconcileErrorModel::kUnchanged = QStringLiteral("<Sin cambios>");
const QString ReconcileErrorModel::kNotAvailable = QStringLiteral("<No disponible>");

namespace {
QString textOf(const Variant& v) {
    if (v.isUnassigned()) return QString();
    if (v.isNull()) return QStringLiteral("<Nulo>");
    return v.toString();
}
}  // namespace

ReconcileErrorModel::ReconcileErrorModel(data::ClientDataSet& dataSet, const data::EReconcileError& error,
                                         data::TUpdateKind kind)
    : ds_(dataSet), message_(error.Message), kind_(kind) {
    if (!ds_.Active()) return;
    for (int i = 0; i < ds_.FieldCount(); ++i) {
        const data::Field& f = ds_.Fields(i);
        if (f.Kind() != data::FieldKind::Data) continue;
        Row r;
        r.field = f.FieldName();
        const Variant now = ds_.IsEmpty() ? Variant() : f.Value();
        const Variant before = ds_.IsEmpty() ? Variant() : f.OldValue();
        switch (kind) {
            case data::ukModify:
                r.changed = !before.isUnassigned() && !(now == before);
                r.modified = r.changed ? textOf(now) : kUnchanged;
                r.original = before.isUnassigned() ? textOf(now) : textOf(before);
                break;
            case data::ukInsert:
                r.changed = !now.isEmptyOrNull();
                r.modified = textOf(now);
                break;
            case data::ukDelete:
                r.modified = kUnchanged;
                r.original = textOf(before.isUnassigned() ? now : before);
                break;
        }
        r.conflicting = kNotAvailable;
        rows_ << r;
    }
}

QString ReconcileErrorModel::caption() const {
    switch (kind_) {
        case data::ukInsert:
            return QStringLiteral("Error de actualización - Insertar");
        case data::ukDelete:
            return QStringLiteral("Error de actualización - Borrar");
        case data::ukModify:
            break;
    }
    return QStringLiteral("Error de actualización - Modificar");
}

QList<ReconcileErrorModel::Row> ReconcileErrorModel::rows(bool changedOnly) const {
    if (!changedOnly) return rows_;
    QList<Row> out;
    for (const Row& r : rows_)
        if (r.changed) out << r;
    return out;
}

const QList<data::TReconcileAction>& ReconcileErrorModel::actions() {
    static const QList<data::TReconcileAction> a{data::raSkip,    data::raAbort,  data::raMerge,
                                                 data::raCorrect, data::raCancel, data::raRefresh};
    return a;
}

QString ReconcileErrorModel::actionCaption(data::TReconcileAction a) {
    switch (a) {
        case data::raSkip:
            return QStringLiteral("&Omitir");
        case data::raAbort:
            return QStringLiteral("&Abortar");
        case data::raMerge:
            return QStringLiteral("Co&mbinar");
        case data::raCorrect:
            return QStringLiteral("Co&rregir");
        case data::raCancel:
            return QStringLiteral("Cance&lar el cambio");
        case data::raRefresh:
            return QStringLiteral("Re&frescar");
    }
    return QString();
}

void ReconcileErrorModel::correct(const QString& field, const QString& text) {
    corrections_[field] = text;
}

data::TReconcileAction ReconcileErrorModel::apply() {
    if (action_ == data::raCorrect && !corrections_.isEmpty() && !ds_.IsEmpty()) {
        ds_.Edit();
        for (auto it = corrections_.cbegin(); it != corrections_.cend(); ++it)
            if (data::Field* f = ds_.FindField(it.key())) f->setText(it.value());
    }
    return action_;
}

}  // namespace veltra::controls
