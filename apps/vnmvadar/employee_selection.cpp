#include "vnmvadar/employee_selection.h"

#include "platform/error.h"
#include "qbe/criteria_grammar.h"

#include <QRegularExpression>

namespace vnmvadar {

using veltra::Error;

namespace {

// The column without its table qualifier, in upper case.
QString bareColumn(const QString& campo) {
    const QString c = campo.trimmed().toUpper();
    const qsizetype dot = c.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? c.mid(dot + 1) : c;
}

}  // namespace

EmployeeSelection::EmployeeSelection(QStringList criteria, QString savedQuery)
    : criteria_(std::move(criteria)), savedQuery_(std::move(savedQuery)) {}

EmployeeSelection::Criterion EmployeeSelection::split(const QString& text) {
    static const QRegularExpression shape(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*(?:\\.[A-Za-z_][A-Za-z0-9_]*)?)(.*)$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch()) return {};
    return {m.captured(1), m.captured(2).trimmed()};
}

bool EmployeeSelection::present(veltra::qbe::QbeDialogModel& dialog) const {
    if (!savedQuery_.isEmpty()) {
        if (dialog.consultas().indexOf(savedQuery_) < 0)
            throw Error(QStringLiteral("No existe la consulta \"%1\" en %2")
                            .arg(savedQuery_, dialog.consultas().folder()));
        dialog.VisualizaConsulta(savedQuery_);
    }
    for (const QString& text : criteria_) {
        const Criterion c = split(text);
        if (c.column.isEmpty() || c.expression.isEmpty())
            throw veltra::qbe::CriterionError(QStringLiteral("--where espera \"CAMPO CRITERIO\": ") + text);
        int row = -1;
        for (int i = 0; i < dialog.rows().size() && row < 0; ++i)
            if (bareColumn(dialog.rows()[i].campo) == bareColumn(c.column)) row = i;
        if (row < 0) {
            QStringList offered;
            for (const auto& r : dialog.rows()) offered << bareColumn(r.campo);
            throw veltra::qbe::CriterionError(
                QStringLiteral("El campo %1 no está entre los campos de la selección: %2")
                    .arg(c.column, offered.join(QStringLiteral(", "))));
        }
        dialog.rows()[row].expresion = c.expression;
    }
    // The dialog's own check: a criterion the grammar refuses keeps the dialog open, so the
    // command line stops here with the same message.
    const QString refused = dialog.criteriaError();
    if (!refused.isEmpty()) throw veltra::qbe::CriterionError(refused);
    dialog.Aceptar();
    return true;
}

veltra::qbe::QbeDialogModel::Presenter EmployeeSelection::presenter() const {
    return [this](veltra::qbe::QbeDialogModel& d) { return present(d); };
}

}  // namespace vnmvadar
