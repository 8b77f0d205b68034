// Stand-ins for the suite's controls that the tabulation form places until they are wired in:
// the calendar of the date buttons, the list of values of the lookup button and the
// query-by-example dialog's criteria grid. Each is the smallest working form of its control:
// keyboard first (Enter accepts, Escape cancels), modal, and named like the control it holds the
// place of, so that tests find it. SLOT(controls): replaced by TVeltraDate, TCaptura and TVQBE.
// GUI thread only.
#pragma once

#include "platform/datetime.h"

#include <QString>
#include <optional>

class QWidget;

namespace veltra::data {
class IProvider;
}
namespace veltra::qbe {
class QbeDialogModel;
}

namespace veltra::forms {

// The calendar on `fecha`; the chosen date, nothing when cancelled.
std::optional<dt::TDateTime> elegirFecha(QWidget* owner, dt::TDateTime fecha);
// The rows of `sql` on `provider` under `title` with the given column titles; the first
// column's value of the chosen row.
bool elegirDeLista(QWidget* owner, data::IProvider& provider, const QString& sql, const QString& title,
                   const QStringList& columnTitles, QString& valor);
// The criteria grid of the selection: one row per offered field, the criterion typed in its
// second column; true when accepted (and the model's closing checks passed).
bool dialogoCriterios(QWidget* owner, qbe::QbeDialogModel& model);

}  // namespace veltra::forms
