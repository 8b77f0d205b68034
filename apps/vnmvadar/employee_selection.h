// The selection dialog's part in a command-line run: it plays the user of the query-by-example
// dialog, typing each --where criterion into the grid row of its column, or showing a saved query
// (--query), and accepting. The component's engine then writes the clause, adds the company
// condition and opens the employee query, as it does behind the form's selection button.
// Main thread only, like the dialog it stands in for.
#pragma once

#include "qbe/qbe_dialog_model.h"

#include <QString>
#include <QStringList>

namespace vnmvadar {

class EmployeeSelection {
  public:
    EmployeeSelection(QStringList criteria, QString savedQuery);

    // Fills the dialog and accepts it; raises qbe::CriterionError for a column the grid does not
    // offer, a criterion without a column or one the criteria grammar refuses, and veltra::Error
    // for a saved query that does not exist.
    bool present(veltra::qbe::QbeDialogModel& dialog) const;
    veltra::qbe::QbeDialogModel::Presenter presenter() const;

    // "COLUMN criterion" split at the end of the column name ("COD_EMPL>=5" gives ">=5").
    struct Criterion {
        QString column;
        QString expression;
    };
    static Criterion split(const QString& text);

  private:
    QStringList criteria_;
    QString savedQuery_;
};

}  // namespace vnmvadar
