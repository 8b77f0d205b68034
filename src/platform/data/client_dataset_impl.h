// The private state of a ClientDataSet: the records in their compact form with their change-log
// status, the natural order, the index-and-filter view over it, the cursor and the edit buffer.
// Same thread as the dataset.
#pragma once

#include "platform/data/client_dataset.h"
#include "platform/data/filter_expression.h"
#include "platform/data/record_layout.h"

#include <QByteArray>
#include <cstring>
#include <memory>
#include <vector>

namespace veltra::data {

struct ClientDataSet::RowEntry {
    QByteArray data;      // current values
    QByteArray original;  // values before the pending change (Modified), else empty
    RowStatus status = RowStatus::Unmodified;
    bool dead = false;  // gone for good: an inserted record deleted, or merged deletions
};

// Record buffers live in large blocks, so that a big table does not scatter small allocations
// among the packet it was loaded from; a record's QByteArray points into its block.
class RowArena {
  public:
    QByteArray keep(const QByteArray& row) {
        const qsizetype n = row.size();
        if (n > kBlock / 4) {  // a large record gets a block of its own
            blocks_.push_back(std::make_unique<char[]>(std::size_t(n)));
            std::memcpy(blocks_.back().get(), row.constData(), std::size_t(n));
            return QByteArray::fromRawData(blocks_.back().get(), n);
        }
        if (!current_ || used_ + n > kBlock) {
            blocks_.push_back(std::make_unique<char[]>(std::size_t(kBlock)));
            current_ = blocks_.back().get();
            used_ = 0;
        }
        char* at = current_ + used_;
        std::memcpy(at, row.constData(), std::size_t(n));
        used_ += (n + 7) & ~qsizetype(7);  // keeps every record 8-byte aligned
        return QByteArray::fromRawData(at, n);
    }
    void clear() {
        blocks_.clear();
        current_ = nullptr;
        used_ = 0;
    }

  private:
    static constexpr qsizetype kBlock = 1 << 20;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* current_ = nullptr;
    qsizetype used_ = 0;
};

struct ClientDataSet::Impl {
    RowArena arena;
    QList<PacketField> fields;  // the columns of the records
    std::unique_ptr<RecordLayout> layout;
    std::vector<RowEntry> rows;  // a row's index is its bookmark
    std::vector<int> natural;    // rows in their natural order (deleted ones included, hidden)
    std::vector<int> view;       // rows shown: natural order, filtered, sorted by the index
    int cur = -1;                // position in view; -1 when the view is empty
    std::vector<int> indexColumns;
    std::unique_ptr<FilterExpression> filter;

    VariantArray editBuffer;  // column values while editing or inserting
    int editRow = -1;         // the row being edited
    int insertNatural = -1;   // where an inserted record goes in the natural order
    int insertView = -1;      // where it shows while being inserted
    int cursorBeforeInsert = -1;
    VariantArray calc;  // values of calculated and lookup fields for the current record
    bool applying = false;
    int changes = 0;  // records with a pending change

    static bool pending(const RowEntry& e) { return !e.dead && e.status != RowStatus::Unmodified; }
    void recount() {
        changes = 0;
        for (const RowEntry& e : rows) changes += pending(e);
    }

    const QByteArray* currentData() const {
        return cur >= 0 && cur < int(view.size()) ? &rows[view[cur]].data : nullptr;
    }
    int column(const QString& name) const {  // without regard to case; -1 when absent
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }
};

// Messages of the platform.
namespace msg {
QString fieldNotFound(const QString& name);
QString closed();
QString open();
QString empty();
QString notEditing();
QString readOnlyDataSet();
QString noProvider();
}  // namespace msg

}  // namespace veltra::data
