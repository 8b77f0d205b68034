// TVListComponents: the components that forms create at run time and look up by name (the
// "Librerías Vinculadas" menu item, the language component "VLngDefiVeltra"). It owns its items
// and frees them from the last to the first, ignoring failures. gRntmComps is the module's list:
// created by the process form's creation handler, freed by its destroy handler.
// Main thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace veltra::forms {

class TVListComponents {
  public:
    TVListComponents() = default;
    ~TVListComponents();
    TVListComponents(const TVListComponents&) = delete;
    TVListComponents& operator=(const TVListComponents&) = delete;

    // A new bare component without owner; answers its index.
    int Add();
    // Takes ownership of a component created elsewhere; answers its index.
    int Add(QObject* component);
    int Count() const { return int(items_.size()); }
    QObject* Item(int index) const { return items_.value(index); }
    // The first item whose name, trimmed and in upper case, is aName's; nullptr when none.
    QObject* ItemByName(const QString& aName) const;
    // True when the item is of class T or a descendant.
    template <class T>
    bool ItemIs(const QString& aName) const {
        return dynamic_cast<T*>(ItemByName(aName)) != nullptr;
    }
    template <class T>
    bool ItemIs(int aIndex) const {
        return dynamic_cast<T*>(Item(aIndex)) != nullptr;
    }
    void Clear();

  private:
    QList<QObject*> items_;  // owned
};

// The module's runtime component list; nullptr outside a shown process form.
TVListComponents* gRntmComps();
void crearRntmComps();
void liberarRntmComps();

}  // namespace veltra::forms
