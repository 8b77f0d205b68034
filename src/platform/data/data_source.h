// DataSource and data links: how grids and data-aware controls follow a dataset. A data source
// connects one dataset to any number of links; each link hears when the dataset opens or closes,
// scrolls, changes a record or a field, changes state, and is asked to write its pending edit
// before a post. While the dataset's controls are disabled nothing is heard, and one "data set
// changed" follows when they are enabled again.
// Ownership: a link does not own its data source, a data source does not own its dataset; each
// detaches itself when destroyed. Threading: the dataset's thread only.
#pragma once

#include "platform/data/client_dataset.h"

#include <functional>
#include <vector>

namespace veltra::data {

class DataLink;

class DataSource {
  public:
    DataSource() = default;
    explicit DataSource(ClientDataSet* dataSet) { setDataSet(dataSet); }
    virtual ~DataSource();
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    ClientDataSet* DataSet() const { return dataSet_; }
    DataSource& setDataSet(ClientDataSet* dataSet);
    bool Enabled() const { return enabled_; }
    DataSource& setEnabled(bool v);
    // With AutoEdit, a control that starts editing puts the dataset into edit state.
    bool AutoEdit() const { return autoEdit_; }
    DataSource& setAutoEdit(bool v);
    TDataSetState State() const;
    void Edit();  // edit state when AutoEdit and browsing

    std::function<void(DataSource&, Field*)> OnDataChange;  // record or field changed, scrolled
    std::function<void(DataSource&)> OnStateChange;
    std::function<void(DataSource&)> OnUpdateData;  // before a post

    const std::vector<DataLink*>& links() const { return links_; }

  private:
    friend class ClientDataSet;
    friend class DataLink;
    // Event kinds a dataset sends.
    enum Kind {
        ActiveChanged,
        DataSetChanged,
        DataSetScrolled,
        RecordChanged,
        FieldChanged,
        StateChanged,
        UpdateData
    };
    void notify(int kind, Field* field);
    void datasetGone();

    ClientDataSet* dataSet_ = nullptr;
    bool enabled_ = true;
    bool autoEdit_ = true;
    std::vector<DataLink*> links_;
};

// A control's connection to a data source; override the hooks to follow the dataset.
class DataLink {
  public:
    DataLink() = default;
    virtual ~DataLink();
    DataLink(const DataLink&) = delete;
    DataLink& operator=(const DataLink&) = delete;

    DataSource* GetDataSource() const { return dataSource_; }
    void setDataSource(DataSource* ds);
    ClientDataSet* DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }
    bool Active() const;
    bool Editing() const;
    bool ReadOnly() const { return readOnly_; }
    void setReadOnly(bool v) { readOnly_ = v; }
    bool Edit();  // starts editing through the data source; false when it cannot

  protected:
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled() { DataSetChanged(); }
    virtual void RecordChanged(Field* /*field*/) {}
    virtual void EditingChanged() {}
    virtual void UpdateData() {}

  private:
    friend class DataSource;
    void dispatch(int kind, Field* field);
    DataSource* dataSource_ = nullptr;
    bool readOnly_ = false;
    bool editing_ = false;
};

// A link to one field of the dataset, as an edit box uses it.
class FieldDataLink : public DataLink {
  public:
    const QString& FieldName() const { return fieldName_; }
    FieldDataLink& setFieldName(const QString& v);
    Field* GetField() const;  // nullptr when closed or absent
    bool Modified() const { return modified_; }
    void setModified() { modified_ = true; }
    void Reset();  // forgets the control's pending change and shows the field again

    std::function<void()> OnDataChange;  // the field's value to show changed
    std::function<void()> OnEditingChange;
    std::function<void()> OnUpdateData;  // write the control's text into the field
    std::function<void()> OnActiveChange;

  protected:
    void ActiveChanged() override;
    void RecordChanged(Field* field) override;
    void EditingChanged() override;
    void UpdateData() override;

  private:
    QString fieldName_;
    bool modified_ = false;
};

}  // namespace veltra::data
