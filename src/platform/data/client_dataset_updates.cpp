// The change log of ClientDataSet: the delta it sends, applying it through the provider, and
// reconciling the rows the provider refused.
#include "platform/data/client_dataset.h"

#include "platform/data/client_dataset_impl.h"
#include "platform/data/data_source.h"
#include "platform/error.h"

#include <QHash>
#include <algorithm>

namespace veltra::data {

int ClientDataSet::ChangeCount() const {
    return Active() ? d_->changes : 0;
}

namespace {

// The delta with, for each of its rows, the record it came from.
struct DeltaBuild {
    Packet packet;
    QList<int> rowOf;
};

}  // namespace

template <typename Rows>
static DeltaBuild buildDelta(const QList<PacketField>& fields, const RecordLayout& L,
                             const std::vector<int>& natural, const Rows& rows) {
    DeltaBuild b;
    b.packet.fields = fields;
    for (int r : natural) {
        const auto& e = rows[r];
        if (e.dead || e.status == RowStatus::Unmodified) continue;
        if (e.status == RowStatus::Modified) {
            const VariantArray before = L.decode(e.original);
            VariantArray now = L.decode(e.data);
            for (int c = 0; c < now.size(); ++c)
                if (now[c].identical(before[c])) now[c] = Variant();
            b.packet.rows.push_back(before);
            b.packet.rowStatus.push_back(RowStatus::Original);
            b.rowOf.push_back(r);
            b.packet.rows.push_back(std::move(now));
            b.packet.rowStatus.push_back(RowStatus::Modified);
            b.rowOf.push_back(r);
            continue;
        }
        b.packet.rows.push_back(L.decode(e.data));
        b.packet.rowStatus.push_back(e.status);
        b.rowOf.push_back(r);
    }
    return b;
}

Packet ClientDataSet::Delta() const {
    if (!Active()) return {};
    return buildDelta(d_->fields, *d_->layout, d_->natural, d_->rows).packet;
}

void ClientDataSet::undoEntry(int row) {
    RowEntry& e = d_->rows[row];
    switch (e.status) {
        case RowStatus::Modified:
            e.data = e.original;
            e.original.clear();
            e.status = RowStatus::Unmodified;
            break;
        case RowStatus::Inserted:
            e.dead = true;
            std::erase(d_->natural, row);
            break;
        case RowStatus::Deleted:
            e.status = RowStatus::Unmodified;
            break;
        default:
            break;
    }
}

void ClientDataSet::mergeEntry(int row) {
    RowEntry& e = d_->rows[row];
    if (e.status == RowStatus::Deleted) {
        e.dead = true;
        std::erase(d_->natural, row);
    }
    e.original.clear();
    if (!e.dead) e.status = RowStatus::Unmodified;
}

void ClientDataSet::CancelUpdates() {
    checkActive();
    cancelSilently();
    const TBookmark keep = GetBookmark();
    for (int r = 0; r < int(d_->rows.size()); ++r)
        if (!d_->rows[r].dead) undoEntry(r);
    d_->recount();
    rebuildView(keep);
    resetCursorFlags();
    calcFields();
    dataEvent(DataSource::DataSetChanged);
}

void ClientDataSet::MergeChangeLog() {
    checkActive();
    CheckBrowseMode();
    for (int r = 0; r < int(d_->rows.size()); ++r)
        if (!d_->rows[r].dead) mergeEntry(r);
    d_->recount();
}

int ClientDataSet::ApplyUpdates(int maxErrors) {
    checkActive();
    if (d_->applying) return 0;  // a post inside a reconcile handler does not apply again
    CheckBrowseMode();
    if (ChangeCount() == 0) return 0;
    if (!provider_ || providerName_.isEmpty()) throw EDatabaseError(msg::noProvider());
    if (BeforeApplyUpdates) BeforeApplyUpdates(*this);
    DeltaBuild delta = buildDelta(d_->fields, *d_->layout, d_->natural, d_->rows);
    const ApplyResult result = provider_->applyUpdates(providerName_, delta.packet, maxErrors);

    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{d_->applying = true};

    QHash<int, EReconcileError> failed;  // by record
    QList<int> failedOrder;
    for (const ApplyFailure& f : result.failures) {
        if (f.row < 0 || f.row >= delta.rowOf.size()) continue;  // a provider's row number we never sent
        const int r = delta.rowOf[f.row];
        if (failed.contains(r)) continue;
        failed.insert(r, EReconcileError{f.message, f.row});
        failedOrder.push_back(r);
    }
    const int errors = std::max(result.errorCount, int(failedOrder.size()));
    // over the limit the provider applied nothing, so nothing is merged
    const bool rolledBack = maxErrors >= 0 && errors > maxErrors;
    if (!rolledBack) {
        for (int r : delta.rowOf)
            if (!failed.contains(r) && !d_->rows[r].dead) mergeEntry(r);
    }
    d_->recount();
    rebuildView(GetBookmark());
    resetCursorFlags();

    for (int i = 0; i < failedOrder.size(); ++i) {
        const int r = failedOrder[i];
        RowEntry& e = d_->rows[r];
        if (e.dead) continue;
        const TUpdateKind kind = e.status == RowStatus::Inserted
                                     ? ukInsert
                                     : (e.status == RowStatus::Deleted ? ukDelete : ukModify);
        cancelSilently();
        const auto it = std::find(d_->view.begin(), d_->view.end(), r);
        if (it != d_->view.end()) {
            d_->cur = int(it - d_->view.begin());
            bof_ = eof_ = false;
        }
        calcFields();
        TReconcileAction action = raSkip;
        if (OnReconcileError) OnReconcileError(*this, failed.value(r), kind, action);
        if (action == raAbort) break;
        switch (action) {
            case raMerge:
                cancelSilently();
                mergeEntry(r);
                break;
            case raCancel:
            case raRefresh:
                cancelSilently();
                undoEntry(r);
                break;
            case raCorrect:
                // the handler's corrections stay in the change log for the next apply
                if (state_ == dsEdit && modified_ && d_->editRow == r) {
                    RowEntry& fixed = d_->rows[r];
                    const QByteArray data = d_->arena.keep(d_->layout->encode(d_->editBuffer));
                    if (fixed.status == RowStatus::Unmodified) {
                        fixed.original = fixed.data;
                        fixed.status = RowStatus::Modified;
                    }
                    fixed.data = data;
                    d_->editBuffer = d_->layout->decode(data);
                    modified_ = false;
                }
                break;
            default:
                break;
        }
        if (action != raSkip && action != raCorrect && state_ != dsBrowse) cancelSilently();
    }
    d_->recount();
    rebuildView(GetBookmark());
    if (d_->view.empty()) bof_ = eof_ = true;
    calcFields();
    dataEvent(DataSource::DataSetChanged);
    if (AfterApplyUpdates) AfterApplyUpdates(*this);
    return errors;
}

}  // namespace veltra::data
