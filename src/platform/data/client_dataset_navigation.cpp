// Cursor, index order, filter and searching of ClientDataSet.
#include "platform/data/client_dataset.h"

#include "platform/data/client_dataset_impl.h"
#include "platform/data/data_source.h"
#include "platform/error.h"

#include <algorithm>

namespace veltra::data {

std::vector<int> ClientDataSet::keyColumns(const QString& names) const {
    std::vector<int> cols;
    for (const QString& raw : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = raw.trimmed();
        if (name.isEmpty()) continue;
        const int c = d_->column(name);
        if (c < 0) throw EDatabaseError(msg::fieldNotFound(name));
        cols.push_back(c);
    }
    return cols;
}

bool ClientDataSet::matchesFilter(int row) const {
    if (!filtered_) return true;
    const RowEntry& e = d_->rows[row];
    if (d_->filter && !d_->filter->matches(e.data)) return false;
    if (OnFilterRecord) {
        // the handler reads the candidate through the fields, as on the platform
        auto* self = const_cast<ClientDataSet*>(this);
        const auto savedView = std::move(self->d_->view);
        const int savedCur = d_->cur;
        const TDataSetState savedState = state_;
        self->d_->view = {row};
        self->d_->cur = 0;
        self->state_ = dsBrowse;
        bool accept = true;
        try {
            OnFilterRecord(*self, accept);
        } catch (...) {
            self->d_->view = savedView;
            self->d_->cur = savedCur;
            self->state_ = savedState;
            throw;
        }
        self->d_->view = savedView;
        self->d_->cur = savedCur;
        self->state_ = savedState;
        return accept;
    }
    return true;
}

void ClientDataSet::rebuildView(TBookmark keep) {
    Impl& d = *d_;
    const int oldCur = d.cur;
    std::vector<int> view;
    view.reserve(d.natural.size());
    for (int r : d.natural) {
        const RowEntry& e = d.rows[r];
        if (e.dead || e.status == RowStatus::Deleted) continue;
        if (!matchesFilter(r)) continue;
        view.push_back(r);
    }
    if (!d.indexColumns.empty()) {
        const RecordLayout& L = *d.layout;
        const auto& cols = d.indexColumns;
        std::stable_sort(view.begin(), view.end(), [&](int a, int b) {
            const QByteArray& ra = d.rows[a].data;
            const QByteArray& rb = d.rows[b].data;
            for (int c : cols) {
                const int r = L.compare(ra, rb, c);
                if (r) return r < 0;
            }
            return false;
        });
    }
    d.view = std::move(view);
    d.cur = -1;
    if (keep >= 0) {
        const auto it = std::find(d.view.begin(), d.view.end(), int(keep));
        if (it != d.view.end()) d.cur = int(it - d.view.begin());
    }
    if (d.cur < 0 && !d.view.empty()) d.cur = std::clamp(oldCur, 0, int(d.view.size()) - 1);
}

void ClientDataSet::resetCursorFlags() {
    const bool empty = d_->view.empty();
    bof_ = empty;
    eof_ = empty;
}

void ClientDataSet::doScrollEvents(const std::function<void()>& move) {
    checkActive();
    CheckBrowseMode();
    if (BeforeScroll) BeforeScroll(*this);
    move();
    calcFields();
    dataEvent(DataSource::DataSetScrolled);
    if (AfterScroll) AfterScroll(*this);
}

void ClientDataSet::First() {
    doScrollEvents([this] {
        d_->cur = d_->view.empty() ? -1 : 0;
        bof_ = true;
        eof_ = d_->view.empty();
    });
}

void ClientDataSet::Last() {
    doScrollEvents([this] {
        d_->cur = int(d_->view.size()) - 1;
        eof_ = true;
        bof_ = d_->view.empty();
    });
}

void ClientDataSet::Next() {
    MoveBy(1);
}
void ClientDataSet::Prior() {
    MoveBy(-1);
}

int ClientDataSet::MoveBy(int distance) {
    int moved = 0;
    doScrollEvents([&] {
        const int n = int(d_->view.size());
        if (n == 0) {
            bof_ = eof_ = true;
            return;
        }
        if (distance > 0) {
            moved = std::min(distance, n - 1 - d_->cur);
            d_->cur += moved;
            bof_ = false;
            eof_ = moved < distance;
        } else if (distance < 0) {
            moved = -std::min(-distance, d_->cur);
            d_->cur += moved;
            eof_ = false;
            bof_ = moved > distance;
        }
    });
    return moved;
}

bool ClientDataSet::IsEmpty() const {
    return !Active() || (d_->view.empty() && state_ != dsInsert);
}

int ClientDataSet::RecordCount() const {
    return Active() ? int(d_->view.size()) : 0;
}

int ClientDataSet::RecNo() const {
    if (!Active() || state_ == dsInsert || d_->cur < 0) return -1;
    return d_->cur + 1;
}

void ClientDataSet::setRecNo(int n) {
    checkActive();
    if (n < 1 || n > int(d_->view.size())) return;
    doScrollEvents([&] {
        d_->cur = n - 1;
        bof_ = eof_ = false;
    });
}

TBookmark ClientDataSet::GetBookmark() const {
    if (!Active() || d_->cur < 0) return -1;
    if (state_ == dsEdit) return d_->editRow;
    return d_->view[d_->cur];
}

bool ClientDataSet::BookmarkValid(TBookmark b) const {
    return Active() && b >= 0 && std::find(d_->view.begin(), d_->view.end(), int(b)) != d_->view.end();
}

void ClientDataSet::GotoBookmark(TBookmark b) {
    checkActive();
    const auto it = std::find(d_->view.begin(), d_->view.end(), int(b));
    if (b < 0 || it == d_->view.end()) throw EDatabaseError(QStringLiteral("Record not found"));
    doScrollEvents([&] {
        d_->cur = int(it - d_->view.begin());
        bof_ = eof_ = false;
    });
}

ClientDataSet& ClientDataSet::setIndexFieldNames(const QString& v) {
    if (Active()) {
        CheckBrowseMode();
        d_->indexColumns = keyColumns(v);  // raises before anything changes
        indexFieldNames_ = v;
        rebuildView(GetBookmark());
        resetCursorFlags();
        calcFields();
        dataEvent(DataSource::DataSetChanged);
    } else {
        indexFieldNames_ = v;
    }
    return *this;
}

void ClientDataSet::applyFilter(const QString& text, bool filtered) {
    CheckBrowseMode();
    std::unique_ptr<FilterExpression> f;
    if (filtered && !text.trimmed().isEmpty())
        f = std::make_unique<FilterExpression>(
            text, *d_->layout, [this](const QString& name) { return d_->column(name); },
            filterOptions_.caseInsensitive, !filterOptions_.noPartialCompare);
    filterText_ = text;
    filtered_ = filtered;
    d_->filter = std::move(f);
    rebuildView(-1);
    d_->cur = d_->view.empty() ? -1 : 0;
    resetCursorFlags();
    bof_ = true;
    calcFields();
    dataEvent(DataSource::DataSetChanged);
}

ClientDataSet& ClientDataSet::setFilter(const QString& v) {
    if (Active() && filtered_)
        applyFilter(v, true);
    else
        filterText_ = v;
    return *this;
}

ClientDataSet& ClientDataSet::setFiltered(bool v) {
    if (v == filtered_) return *this;
    if (Active())
        applyFilter(filterText_, v);
    else
        filtered_ = v;
    return *this;
}

ClientDataSet& ClientDataSet::setFilterOptions(const FilterOptions& v) {
    filterOptions_ = v;
    if (Active() && filtered_) setFilter(filterText_);
    return *this;
}

namespace {

struct KeyMatcher {
    const RecordLayout& layout;
    std::vector<int> cols;
    std::vector<Variant> keys;  // in the columns' types; Null matches Null
    std::vector<QString> texts;
    LocateOptions options;

    bool matches(const QByteArray& row) const {
        for (std::size_t i = 0; i < cols.size(); ++i) {
            const int c = cols[i];
            const bool cellNull = layout.isNull(row, c);
            if (keys[i].isEmptyOrNull()) {
                if (!cellNull) return false;
                continue;
            }
            if (cellNull) return false;
            if (layout.cell(c) == RecordLayout::Cell::Text) {
                const QStringView cell = layout.text(row, c);
                const Qt::CaseSensitivity cs =
                    options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
                if (options.partialKey ? !cell.startsWith(texts[i], cs) : cell.compare(texts[i], cs) != 0)
                    return false;
                continue;
            }
            switch (layout.cell(c)) {
                case RecordLayout::Cell::Int:
                case RecordLayout::Cell::Bool:
                    if (layout.integer(row, c) !=
                        (keys[i].type() == VarType::Boolean ? (keys[i].toBool() ? 1 : 0) : keys[i].toInt64()))
                        return false;
                    break;
                case RecordLayout::Cell::Currency:
                    if (layout.integer(row, c) != keys[i].currencyScaled()) return false;
                    break;
                case RecordLayout::Cell::Real:
                    if (layout.real(row, c) !=
                        (keys[i].type() == VarType::Date ? keys[i].toDateTime() : keys[i].toDouble()))
                        return false;
                    break;
                case RecordLayout::Cell::Bytes:
                    if (layout.bytes(row, c) != keys[i].toByteArray()) return false;
                    break;
                default:
                    break;
            }
        }
        return true;
    }
};

}  // namespace

bool ClientDataSet::Locate(const QString& keyFields, const Variant& keyValues, LocateOptions options) {
    checkActive();
    CheckBrowseMode();
    KeyMatcher m{*d_->layout, keyColumns(keyFields), {}, {}, options};
    if (m.cols.empty()) throw EDatabaseError(msg::fieldNotFound(keyFields));
    VariantArray values;
    if (m.cols.size() == 1)
        values = keyValues.isArray() && keyValues.arrayLength() == 1 ? keyValues.toArray()
                                                                     : VariantArray{keyValues};
    else if (keyValues.isArray() && keyValues.arrayLength() == int(m.cols.size()))
        values = keyValues.toArray();
    else
        throw EDatabaseError(QStringLiteral("Locate of %1 fields needs %1 values").arg(m.cols.size()));
    for (std::size_t i = 0; i < m.cols.size(); ++i) {
        const Variant k = d_->layout->coerce(values[int(i)], m.cols[i]);
        m.keys.push_back(k);
        m.texts.push_back(k.isString() ? k.toString() : QString());
    }
    for (int pos = 0; pos < int(d_->view.size()); ++pos) {
        if (!m.matches(d_->rows[d_->view[pos]].data)) continue;
        doScrollEvents([&] {
            d_->cur = pos;
            bof_ = eof_ = false;
        });
        return true;
    }
    return false;
}

Variant ClientDataSet::Lookup(const QString& keyFields, const Variant& keyValues,
                              const QString& resultFields) {
    checkActive();
    KeyMatcher m{*d_->layout, keyColumns(keyFields), {}, {}, {}};
    if (m.cols.empty()) throw EDatabaseError(msg::fieldNotFound(keyFields));
    VariantArray values;
    if (m.cols.size() == 1)
        values = keyValues.isArray() && keyValues.arrayLength() == 1 ? keyValues.toArray()
                                                                     : VariantArray{keyValues};
    else if (keyValues.isArray() && keyValues.arrayLength() == int(m.cols.size()))
        values = keyValues.toArray();
    else
        throw EDatabaseError(QStringLiteral("Lookup of %1 fields needs %1 values").arg(m.cols.size()));
    for (std::size_t i = 0; i < m.cols.size(); ++i) {
        Variant k;
        try {
            k = d_->layout->coerce(values[int(i)], m.cols[i]);
        } catch (const Error&) {
            return Variant::null();  // a key that cannot be of the field's type matches nothing
        }
        m.keys.push_back(k);
        m.texts.push_back(k.isString() ? k.toString() : QString());
    }
    const std::vector<int> result = keyColumns(resultFields);
    for (int r : d_->view) {
        const QByteArray& row = d_->rows[r].data;
        if (!m.matches(row)) continue;
        if (result.size() == 1) return d_->layout->value(row, result[0]);
        VariantArray out;
        for (int c : result) out.push_back(d_->layout->value(row, c));
        return Variant(out);
    }
    return Variant::null();
}

}  // namespace veltra::data
