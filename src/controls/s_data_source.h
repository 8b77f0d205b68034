// SDataSource: the suite's data source. It carries a reference to a dataset navigator and the
// required-field colouring hooks, which find no control to colour in this module.
// Threading: as DataSource, the dataset's thread.
#pragma once

#include "platform/data/data_source.h"

#include <QObject>
#include <QPointer>

namespace veltra::controls {

class SDataSource : public data::DataSource {
  public:
    using data::DataSource::DataSource;

    QObject* SNavigator() const { return FSNavigator; }
    SDataSource& setSNavigator(QObject* navigator) {
        FSNavigator = navigator;
        return *this;
    }

    void UpdateComponentRequiredColor() { TriggerRequiredColorChange(); }
    data::DataSource* GetDataSource() const { return nullptr; }
    void TriggerRequiredColorChange() {}

  private:
    QPointer<QObject> FSNavigator;  // not owned; cleared when the navigator goes
};

}  // namespace veltra::controls
