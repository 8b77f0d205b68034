// The values of a selection's parameters (":QBE1", ":QBF1", ...) as they travel with a process
// run, beside the statement they belong to: a JSON array of [name, type, value], dates as
// "yyyy-mm-dd hh:mm:ss". The server reads them back with the same checks it applies to anything
// a client sends: selection names only, the four types the criteria grammar binds, a bounded count.
// Pure functions; thread-safe.
#pragma once

#include "platform/data/params.h"
#include "platform/data/provider_interface.h"

#include <QList>
#include <QString>

namespace veltra::protocol {

// The parameter of the process's parameter list that carries them.
inline const QString kSelectionParamsName = QStringLiteral("params_seleccion");
// At most this many parameters in a selection, the criteria compiler's own bound.
inline constexpr int kMaxSelectionParams = 1000;

// A selection's parameter name: QBE or QBF and a number, in any case.
bool isSelectionParam(const QString& name);

// The selection's parameters among a dataset's parameters; "[]" when it has none.
QString encodeSelectionParams(const data::Params& params);
QString encodeSelectionParams(const QList<data::ParamValue>& params);
// Raises veltra::Error for a text that is not such a list.
QList<data::ParamValue> decodeSelectionParams(const QString& text);

}  // namespace veltra::protocol
