#include "qbe/sort_list.h"

namespace veltra::qbe {

namespace {
const QString kAsc = QStringLiteral(" - ASC");
const QString kDesc = QStringLiteral(" - DESC");
}  // namespace

QString SortList::entryFor(const QString& campo, bool descending) {
    return campo + (descending ? kDesc : kAsc);
}

QString SortList::columnOf(const QString& entry) {
    if (entry.endsWith(kAsc)) return entry.left(entry.size() - kAsc.size());
    if (entry.endsWith(kDesc)) return entry.left(entry.size() - kDesc.size());
    return entry;
}

void SortList::setSelected(int index) {
    selected_ = index >= 0 && index < entries_.size() ? index : -1;
}

bool SortList::Ordenar(const QString& campo, bool descending) {
    for (const QString& e : entries_)
        if (columnOf(e) == campo) return false;
    entries_ << entryFor(campo, descending);
    selected_ = entries_.size() - 1;
    return true;
}

void SortList::setDescending(bool descending) {
    if (selected_ < 0) return;
    entries_[selected_] = entryFor(columnOf(entries_[selected_]), descending);
}

void SortList::AumentarPrioridad() {
    if (selected_ <= 0) return;
    entries_.swapItemsAt(selected_, selected_ - 1);
    --selected_;
}

void SortList::DisminuirPrioridad() {
    if (selected_ < 0 || selected_ >= entries_.size() - 1) return;
    entries_.swapItemsAt(selected_, selected_ + 1);
    ++selected_;
}

void SortList::EliminarElemento() {
    if (selected_ < 0) return;
    entries_.removeAt(selected_);
    selected_ = -1;
}

void SortList::limpiarLb() {
    entries_.clear();
    selected_ = -1;
}

void SortList::append(const QString& entry) {
    entries_ << entry;
}

}  // namespace veltra::qbe
