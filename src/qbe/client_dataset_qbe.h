// ClientDataSetQbe: the query-by-example component's binding to a client dataset (and so to
// SClientDataSet): its command text, its fields as the dialog needs them, closing and opening.
// Same thread as the dataset.
#pragma once

#include "qbe/qbe_dataset.h"

namespace veltra::data {
class ClientDataSet;
}

namespace veltra::qbe {

class ClientDataSetQbe : public QbeDataSet {
  public:
    explicit ClientDataSetQbe(data::ClientDataSet& dataSet) : ds_(dataSet) {}

    QString commandText() const override;
    void setCommandText(const QString& text) override;
    void close() override;
    void open() override;
    QList<QbeFieldInfo> fields() const override;
    bool hasField(const QString& name) const override;
    void setSelectionParams(const QList<data::ParamValue>& params) override;
    // A parameter name the selection owns: QBE or QBF followed by a number.
    static bool isSelectionParam(const QString& name);

  private:
    data::ClientDataSet& ds_;  // not owned
};

}  // namespace veltra::qbe
