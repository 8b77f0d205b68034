#include "controls/reconcile_error_model.h"

#include "platform/data/field.h"

#include <QRegularExpression>

namespace veltra::controls {

const QString ReconcileErrorModel::kUnchanged = QStringLiteral("<Sin cambios>");
const QString ReconcileErrorModel::kNotAvailable = QStringLiteral("<No disponible>");

namespace {
QString textOf(const Variant& v) {
    if (v.isUnassigned()) return QString();
    if (v.isNull()) return QStringLiteral("<Nulo>");
    return v.toString();
}
// A column the engine named ("GN_NOTAS.PRI_ALER", "pri_aler", "PRI_ALER IN (...)") by its label.
QString etiquetaDe(QString column, const data::ClientDataSet& ds) {
    column = column.trimmed();
    column = column.mid(column.lastIndexOf(QLatin1Char('.')) + 1);
    column.remove(QLatin1Char('"'));
    if (const data::Field* f = ds.FindField(column)) return f->DisplayLabel();
    return column.toUpper();
}

// A PostgreSQL constraint's name holds its column: "gn_notas_pri_aler_check" → the field whose
// name it contains, the longest one when several do.
QString campoDeRestriccion(const QString& constraint, const data::ClientDataSet& ds) {
    QString best;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const QString name = ds.Fields(i).FieldName();
        if (constraint.contains(name, Qt::CaseInsensitive) && name.size() > best.size()) best = name;
    }
    return best.isEmpty() ? QString() : etiquetaDe(best, ds);
}

QString citados(const QStringList& labels) {
    QStringList out;
    for (const QString& l : labels) out << QLatin1Char('"') + l + QLatin1Char('"');
    return out.join(QStringLiteral(", "));
}

}  // namespace

QString mensajeDeRestriccion(const QString& raw, const data::ClientDataSet& ds) {
    static const QRegularExpression sqlite(
        QStringLiteral("(CHECK|NOT NULL|UNIQUE|FOREIGN KEY) constraint failed(?::\\s*(.*))?"));
    static const QRegularExpression pgCheck(QStringLiteral("violates check constraint \"([^\"]+)\""));
    static const QRegularExpression pgNull(QStringLiteral("null value in column \"([^\"]+)\""));
    static const QRegularExpression pgUnique(
        QStringLiteral("violates unique constraint \"([^\"]+)\"(?:[\\s\\S]*Key \\(([^)]*)\\))?"));
    static const QRegularExpression pgForeign(QStringLiteral("violates foreign key constraint \"([^\"]+)\""));
    static const QRegularExpression firstWord(QStringLiteral("^\\s*([\\w.\"]+)"));
    const auto check = [](const QString& label) {
        return label.isEmpty() ? QStringLiteral("Uno de los valores del registro no es válido.")
                               : QStringLiteral("El valor del campo \"%1\" no es válido.").arg(label);
    };
    const auto required = [](const QString& label) {
        return QStringLiteral("El campo \"%1\" es obligatorio.").arg(label);
    };
    const auto unique = [](const QStringList& labels) {
        if (labels.isEmpty()) return QStringLiteral("Ya existe un registro con los mismos datos.");
        return (labels.size() == 1
                    ? QStringLiteral("Ya existe un registro con el mismo valor en el campo %1.")
                    : QStringLiteral("Ya existe un registro con los mismos valores en los campos %1."))
            .arg(citados(labels));
    };
    const QString kReferencia =
        QStringLiteral("Un valor del registro no corresponde a ningún dato existente.");

    if (const auto m = sqlite.match(raw); m.hasMatch()) {
        const QString kind = m.captured(1), rest = m.captured(2);
        if (kind == QLatin1String("FOREIGN KEY")) return kReferencia;
        if (kind == QLatin1String("UNIQUE")) {
            QStringList labels;
            for (const QString& c : rest.split(QLatin1Char(','), Qt::SkipEmptyParts))
                labels << etiquetaDe(c, ds);
            return unique(labels);
        }
        const auto w = firstWord.match(rest);
        const QString word = w.hasMatch() ? w.captured(1) : QString();
        if (kind == QLatin1String("NOT NULL")) return required(etiquetaDe(word, ds));
        // an unnamed CHECK carries its expression (the column first), a named one its name
        const QString column = word.mid(word.lastIndexOf(QLatin1Char('.')) + 1);
        return check(ds.FindField(column) ? etiquetaDe(column, ds) : campoDeRestriccion(word, ds));
    }
    if (const auto m = pgNull.match(raw); m.hasMatch()) return required(etiquetaDe(m.captured(1), ds));
    if (const auto m = pgCheck.match(raw); m.hasMatch()) return check(campoDeRestriccion(m.captured(1), ds));
    if (const auto m = pgUnique.match(raw); m.hasMatch()) {
        QStringList labels;
        for (const QString& c : m.captured(2).split(QLatin1Char(','), Qt::SkipEmptyParts))
            labels << etiquetaDe(c, ds);
        if (labels.isEmpty())
            if (const QString l = campoDeRestriccion(m.captured(1), ds); !l.isEmpty()) labels << l;
        return unique(labels);
    }
    if (pgForeign.match(raw).hasMatch()) return kReferencia;
    return QString();
}

ReconcileErrorModel::ReconcileErrorModel(data::ClientDataSet& dataSet, const data::EReconcileError& error,
                                         data::TUpdateKind kind)
    : ds_(dataSet), message_(error.Message), detail_(error.Message), kind_(kind) {
    if (const QString sentence = mensajeDeRestriccion(error.Message, dataSet); !sentence.isEmpty())
        message_ = sentence;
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
