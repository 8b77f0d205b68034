// What the query-by-example component needs of its dataset: the command text of a client
// dataset, the description of its fields, and closing and opening it. A client dataset is bound
// through ClientDataSetQbe; a dataset of any other kind has no binding, so the component's query
// operations leave it alone.
// Implementations are used from the thread that owns the dataset (the main thread).
#pragma once

#include "platform/data/provider_interface.h"
#include "qbe/field_offer.h"

#include <QList>
#include <QString>

namespace veltra::qbe {

class QbeDataSet {
  public:
    virtual ~QbeDataSet() = default;

    virtual QString commandText() const = 0;
    virtual void setCommandText(const QString& text) = 0;
    virtual void close() = 0;
    // Raises veltra::Error with the database's or the provider's message when the statement fails.
    virtual void open() = 0;
    virtual QList<QbeFieldInfo> fields() const = 0;
    virtual bool hasField(const QString& name) const = 0;
    // The values of the selection's parameters (":QBE1", ":QBF1", ...): they replace the ones of
    // the previous selection; the dataset's other parameters stay as they are.
    virtual void setSelectionParams(const QList<data::ParamValue>& params) = 0;
};

}  // namespace veltra::qbe
