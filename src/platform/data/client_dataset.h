// ClientDataSet: the in-memory dataset of the client framework. It holds the records that its
// provider answered for the command text and params (or that CreateDataSet or an assigned packet
// gave it), browses them in index order through a filter, edits them in a change log, and sends
// the log back to the provider as a delta (ApplyUpdates), reconciling the rows that failed.
// Records are stored compactly, one buffer per record; fields read and write the current record.
// Errors raise veltra::Error with the platform's messages ("Field 'X' not found", "Field 'X' must
// have a value", "Cannot perform this operation on a closed dataset", ...).
// Threading: none. A dataset, its fields and its data sources belong to one thread; a copy of its
// packet (Data) may go to another thread, which builds its own dataset from it.
#pragma once

#include "platform/data/field.h"
#include "platform/data/field_defs.h"
#include "platform/data/packet.h"
#include "platform/data/params.h"
#include "platform/data/provider_interface.h"
#include "platform/variant.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace veltra::data {

class DataSource;
class RecordStore;
class FilterExpression;

enum TDataSetState : std::uint8_t { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };

enum TUpdateKind : std::uint8_t { ukModify, ukInsert, ukDelete };

// What to do with a row that the provider could not apply.
enum TReconcileAction : std::uint8_t {
    raSkip,     // leave it in the change log and go on
    raAbort,    // leave it and every other failed row in the change log, stop reconciling
    raMerge,    // keep the client's values as applied
    raCorrect,  // keep it in the change log with the values the handler corrected
    raCancel,   // undo the client's change of that record
    raRefresh,  // undo it too: the record is not fetched again on its own
};

// The provider's error for one failed row.
struct EReconcileError {
    QString Message;
    int DeltaRow = 0;  // its row in the delta
};

struct LocateOptions {
    bool caseInsensitive = false;  // loCaseInsensitive
    bool partialKey = false;       // loPartialKey: texts match when they start with the key
};

struct FilterOptions {
    bool caseInsensitive = false;   // foCaseInsensitive
    bool noPartialCompare = false;  // foNoPartialCompare: a trailing '*' is literal
};

// A record kept across sorting and filtering; invalid after the record is deleted or the
// dataset closes.
using TBookmark = std::int64_t;

class ClientDataSet {
  public:
    using Event = std::function<void(ClientDataSet&)>;
    using ReconcileEvent =
        std::function<void(ClientDataSet&, const EReconcileError&, TUpdateKind, TReconcileAction&)>;
    using FilterRecordEvent = std::function<void(ClientDataSet&, bool& accept)>;

    ClientDataSet();
    virtual ~ClientDataSet();
    ClientDataSet(const ClientDataSet&) = delete;
    ClientDataSet& operator=(const ClientDataSet&) = delete;

    // Events.
    Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Event BeforeScroll, AfterScroll;
    Event BeforeEdit, AfterEdit, BeforeInsert, AfterInsert, OnNewRecord;
    Event BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete;
    Event OnCalcFields;
    Event BeforeApplyUpdates, AfterApplyUpdates;
    ReconcileEvent OnReconcileError;
    FilterRecordEvent OnFilterRecord;

    // Component name (messages that name the dataset use it).
    const QString& Name() const { return name_; }
    ClientDataSet& setName(const QString& v);

    // Where the records come from.
    IProvider* RemoteServer() const { return provider_; }
    ClientDataSet& setRemoteServer(IProvider* provider);  // not owned
    const QString& ProviderName() const { return providerName_; }
    ClientDataSet& setProviderName(const QString& v);
    const QString& CommandText() const { return commandText_; }
    // Assigning the command text closes the dataset.
    virtual ClientDataSet& setCommandText(const QString& v);
    Params& GetParams() { return params_; }
    const Params& GetParams() const { return params_; }
    Param& ParamByName(const QString& name) { return params_.ParamByName(name); }
    bool ReadOnly() const { return readOnly_; }
    ClientDataSet& setReadOnly(bool v);

    // Opening and closing.
    void Open();
    void Close();
    bool Active() const { return state_ != dsInactive; }
    void setActive(bool v) { v ? Open() : Close(); }
    TDataSetState State() const { return state_; }
    // An empty open table with the field definitions (or the persistent data fields).
    void CreateDataSet();
    // Removes every record and the change log; the dataset stays open.
    void EmptyDataSet();

    // Structure.
    FieldDefs& GetFieldDefs() { return fieldDefs_; }
    const FieldDefs& GetFieldDefs() const { return fieldDefs_; }
    // Declares a persistent field, kept across opens with its properties (data fields are bound
    // to the column of the same name on open; a missing column raises "Field 'X' not found").
    // Raises on an open dataset.
    Field& AddField(const FieldDef& def);
    // Removes every persistent field (closed datasets only).
    void ClearFields();
    int FieldCount() const { return int(fields_.size()); }
    Field& Fields(int i) const { return *fields_.at(i); }
    Field* FindField(const QString& name) const;    // without regard to case
    Field& FieldByName(const QString& name) const;  // raises "Field 'X' not found"
    QStringList FieldNames() const;
    // Values of one field, or an array for ";"-separated names.
    Variant FieldValues(const QString& names) const;

    // Navigation. Moving posts a pending edit first, as the platform does.
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);  // the number of records actually moved
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const;
    int RecordCount() const;  // records that pass the filter; 0 when closed
    int RecNo() const;        // 1-based; -1 when closed, empty or inserting
    void setRecNo(int n);
    TBookmark GetBookmark() const;  // -1 without a current record
    bool BookmarkValid(TBookmark b) const;
    void GotoBookmark(TBookmark b);  // raises "Record not found" for an invalid bookmark

    // Order and filter.
    const QString& IndexFieldNames() const { return indexFieldNames_; }
    ClientDataSet& setIndexFieldNames(const QString& v);
    const QString& Filter() const { return filterText_; }
    ClientDataSet& setFilter(const QString& v);
    bool Filtered() const { return filtered_; }
    ClientDataSet& setFiltered(bool v);
    const FilterOptions& GetFilterOptions() const { return filterOptions_; }
    ClientDataSet& setFilterOptions(const FilterOptions& v);

    // Searching. KeyValues is one value or an array for ";"-separated fields.
    bool Locate(const QString& keyFields, const Variant& keyValues, LocateOptions options = {});
    // The result field(s) of the first matching record (an array for several), Null when none
    // matches; the position does not change.
    Variant Lookup(const QString& keyFields, const Variant& keyValues, const QString& resultFields);

    // Editing.
    void Edit();
    void Insert();
    void Append();
    virtual void Post();
    void Cancel();
    virtual void Delete();
    void CheckBrowseMode();  // posts a modified pending edit, cancels an untouched one
    bool Modified() const { return modified_; }
    // Appends a record with the given values in field order and posts it.
    void AppendRecord(const VariantArray& values);
    bool CanModify() const { return !readOnly_; }

    // Change log.
    int ChangeCount() const;
    // Sends the change log to the provider; returns the number of rows it could not apply after
    // reconciling them. Raises when the provider cannot be reached.
    int ApplyUpdates(int maxErrors);
    void CancelUpdates();
    void MergeChangeLog();
    Packet Delta() const;  // the change log as a delta packet
    bool LogChanges() const { return logChanges_; }
    ClientDataSet& setLogChanges(bool v);

    // The whole packet: fields and every record; with pending changes, a status per row that
    // restores the change log when assigned back. Assigning opens the dataset on it.
    Packet Data() const;
    void setData(const Packet& packet);
    // The same as setData(other.Data()), change log included, with the records copied as they are
    // stored: no packet of every value between (a selection of 100,000 contracts is hundreds of
    // megabytes as values).
    void setDataFrom(const ClientDataSet& other);
    QString XMLData() const;
    void setXMLData(const QString& xml);
    // The file's format follows its extension: ".xml" the XML packet, anything else the CBOR packet
    // (".cds" is read in either, by its first byte).
    void SaveToFile(const QString& fileName) const;
    void LoadFromFile(const QString& fileName);

    // Data-aware controls.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

  private:
    friend class Field;
    friend class DataSource;
    struct Impl;
    struct RowEntry;

    Variant fieldValue(const Field& f) const;
    void setFieldValue(Field& f, const Variant& v);
    Variant oldFieldValue(const Field& f) const;

    void checkActive() const;
    void checkBrowseOrEdit() const;
    void openOn(Packet&& packet);
    void install(std::unique_ptr<Impl> d);  // opens on the records of d
    void bindFields();
    void rebuildView(TBookmark keep);
    // Compiles the filter (raising before anything changes), then shows its rows from the first.
    void applyFilter(const QString& text, bool filtered);
    void setCursor(int pos, bool events);
    void calcFields();
    void doScrollEvents(const std::function<void()>& move);
    void checkRequired() const;
    void writeEditBuffer();
    void cancelSilently();
    void resetCursorFlags();
    void dataEvent(int kind, Field* field = nullptr);
    void attach(DataSource* ds);
    void detach(DataSource* ds);
    std::vector<int> keyColumns(const QString& names) const;
    bool matchesFilter(int row) const;
    void undoEntry(int row);
    void mergeEntry(int row);

    QString name_;
    IProvider* provider_ = nullptr;
    QString providerName_;
    QString commandText_;
    Params params_;
    bool readOnly_ = false;
    bool logChanges_ = true;

    FieldDefs fieldDefs_;
    std::vector<std::unique_ptr<Field>> fields_;
    TDataSetState state_ = dsInactive;
    std::unique_ptr<Impl> d_;  // records, index view, cursor, edit buffer

    QString indexFieldNames_;
    QString filterText_;
    bool filtered_ = false;
    FilterOptions filterOptions_;

    bool bof_ = true;
    bool eof_ = true;
    bool modified_ = false;
    int disableCount_ = 0;
    bool pendingChanged_ = false;
    std::vector<DataSource*> dataSources_;
};

}  // namespace veltra::data
