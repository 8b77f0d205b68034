#include "forms/runtime_components.h"

#include <exception>
#include <memory>

namespace veltra::forms {

TVListComponents::~TVListComponents() {
    Clear();
}

int TVListComponents::Add() {
    return Add(new QObject);
}

int TVListComponents::Add(QObject* component) {
    items_.append(component);
    return int(items_.size()) - 1;
}

QObject* TVListComponents::ItemByName(const QString& aName) const {
    const QString wanted = aName.trimmed().toUpper();
    for (QObject* o : items_)
        if (o && o->objectName().trimmed().toUpper() == wanted) return o;
    return nullptr;
}

void TVListComponents::Clear() {
    for (qsizetype i = items_.size() - 1; i >= 0; --i) {
        try {
            delete items_[i];
        } catch (...) {
            // one component failing to go must not keep the others
        }
    }
    items_.clear();
}

namespace {
std::unique_ptr<TVListComponents>& holder() {
    static std::unique_ptr<TVListComponents> list;
    return list;
}
}  // namespace

TVListComponents* gRntmComps() {
    return holder().get();
}

void crearRntmComps() {
    holder() = std::make_unique<TVListComponents>();
}

void liberarRntmComps() {
    holder().reset();
}

}  // namespace veltra::forms
