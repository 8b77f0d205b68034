// SClientDataSet: the suite's client dataset. Its statement is kept twice, as the command text the
// provider runs and as SQL lines, and the two always end equal whichever is assigned (assigning
// either closes the dataset). With AutoApply, every post and delete sends the pending changes to
// the provider at once; a failed apply raises one error naming the dataset. Reconcile errors go to
// the platform's standard dialog (installed by the widget layer) unless another handler is set.
// Threading: as ClientDataSet, one thread.
#pragma once

#include "platform/data/client_dataset.h"

#include <QStringList>
#include <functional>

namespace veltra::controls {

// Statement lines with a change notification, as the platform's string list gives them.
class SqlLines {
  public:
    const QStringList& Strings() const { return lines_; }
    int Count() const { return lines_.size(); }
    const QString& operator[](int i) const { return lines_.at(i); }
    // The lines, each followed by a carriage return and a line feed.
    QString Text() const;
    void setText(const QString& text);
    void Add(const QString& line);
    void Clear();
    void Assign(const QStringList& lines);
    void BeginUpdate() { ++updating_; }
    void EndUpdate();

    std::function<void()> OnChange;

  private:
    void changed();
    QStringList lines_;
    int updating_ = 0;
    bool pending_ = false;
};

class SClientDataSet : public data::ClientDataSet {
  public:
    // The platform's standard reconcile-error dialog: shows the failed record and answers the
    // user's choice.
    using ReconcileDialog = std::function<data::TReconcileAction(
        data::ClientDataSet&, const data::EReconcileError&, data::TUpdateKind)>;
    // Installed once by the widget layer; without one the failed record is skipped.
    static void setReconcileErrorDialog(ReconcileDialog dialog);

    SClientDataSet();
    ~SClientDataSet() override;

    bool AutoApply() const { return FAutoApply; }
    SClientDataSet& setAutoApply(bool v) {
        FAutoApply = v;
        return *this;
    }
    const QString& SMainTable() const { return FSMainTable; }
    SClientDataSet& SetSMainTable(const QString& v) {
        FSMainTable = v;
        return *this;
    }
    SqlLines& SQL() { return *FSQL; }
    const SqlLines& SQL() const { return *FSQL; }
    SClientDataSet& SetSQLQuery(const QStringList& lines);
    int Company() const { return FCompany; }
    SClientDataSet& SetCompany(int) { return *this; }  // accepted and ignored
    const QString& Criteria() const { return FCriteria; }
    SClientDataSet& SetCriteria(const QString&) { return *this; }  // accepted and ignored
    const QString& CriteriaCR() const { return FCriteriaCR; }
    SClientDataSet& setCriteriaCR(const QString& v) {
        FCriteriaCR = v;
        return *this;
    }
    const QString& SUser() const { return FSUser; }
    SClientDataSet& setSUser(const QString& v) {
        FSUser = v;
        return *this;
    }
    const QString& SortCriteria() const { return FSortCriteria; }
    SClientDataSet& SetSortCriteria(const QString&) { return *this; }  // accepted and ignored
    bool SAuditFields() const { return FSAuditFields; }
    SClientDataSet& setSAuditFields(bool v) {
        FSAuditFields = v;
        return *this;
    }
    bool DebugMode() const { return FDebugMode; }
    SClientDataSet& setDebugMode(bool v) {
        FDebugMode = v;
        return *this;
    }

    // SetCommandText: sets the command text, closes, and brings the SQL lines along.
    data::ClientDataSet& setCommandText(const QString& v) override;
    SClientDataSet& SetCommandText(const QString& v) {
        setCommandText(v);
        return *this;
    }
    // After loading from a form definition: the SQL lines follow a command text that differs.
    void Loaded();

    void Post() override;
    void Delete() override;
    // With AutoApply and pending changes, applies them all; a failure raises
    // "<name>: <message>".
    void ExecuteApplyUpdates();

    // The default reconcile handler: the standard dialog decides; unless the choice is cancel the
    // record is put into edit state so that the user can correct it.
    void MarloReconcileError(data::ClientDataSet& DataSet, const data::EReconcileError& E,
                             data::TUpdateKind UpdateKind, data::TReconcileAction& Action);
    // The alternative handler: raises the reconcile error's message.
    void VeltraReconcileError(data::ClientDataSet& DataSet, const data::EReconcileError& E,
                              data::TUpdateKind UpdateKind, data::TReconcileAction& Action);

  private:
    void QueryChanged();

    bool FAutoApply = true;
    QString FSMainTable;
    std::unique_ptr<SqlLines> FSQL;
    int FCompany = 0;
    QString FCriteria;
    QString FCriteriaCR;
    QString FSUser;
    QString FSortCriteria;
    bool FSAuditFields = false;
    bool FDebugMode = false;
};

}  // namespace veltra::controls
