// The controls registered with a language component (its Controles): each item names a control,
// the label key it is translated by (Etiqueta; the control's name when left blank) and the
// original texts of its items (Strings, kept by copy), and can be switched off (Activo).
// The list owns its items; an item does not own its control and forgets it when it is destroyed.
// User-interface thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace veltra::language {

class TVLngCollectionItem {
  public:
    virtual ~TVLngCollectionItem() = default;
    bool Activo = true;
    int Index = 0;  // position in its collection
};

class TVLngGdControlItem : public TVLngCollectionItem {
  public:
    QObject* Control() const { return control_; }
    // A blank Etiqueta takes the control's name.
    TVLngGdControlItem& setControl(QObject* control);
    QString Etiqueta() const { return etiqueta_; }
    TVLngGdControlItem& setEtiqueta(const QString& etiqueta);
    QStringList Strings() const { return strings_; }
    TVLngGdControlItem& setStrings(const QStringList& strings);
    // The control's owner (its parent object).
    QObject* Owner() const { return control_ ? control_->parent() : nullptr; }
    // "Control %d", the control's name, or "label (name)" when a label is set.
    QString GetDisplayName() const;

  private:
    QPointer<QObject> control_;
    QString etiqueta_;
    QStringList strings_;
};

template <class Item>
class TVLngOwnedCollection {
  public:
    Item& Add() {
        items_.push_back(std::make_unique<Item>());
        items_.back()->Index = int(items_.size()) - 1;
        return *items_.back();
    }
    int Count() const { return int(items_.size()); }
    Item& operator[](int i) const { return *items_.at(size_t(i)); }
    int CountActivos() const {
        int n = 0;
        for (const auto& i : items_) n += i->Activo ? 1 : 0;
        return n;
    }
    void Delete(int i) {
        items_.erase(items_.begin() + i);
        for (int k = 0; k < Count(); ++k) items_[size_t(k)]->Index = k;
    }
    void Clear() { items_.clear(); }

  private:
    std::vector<std::unique_ptr<Item>> items_;
};

class TVLngGdControlList : public TVLngOwnedCollection<TVLngGdControlItem> {
  public:
    // The active item registering the control, or nullptr.
    const TVLngGdControlItem* activeItemOf(const QObject* control) const;
};

}  // namespace veltra::language
