/*
 * Looks up operations within a description and keeps the process-wide table of descriptions by
 * interface name. Registry methods hold the lock only for the map access and hand out shared
 * pointers or copies, so callers work without it.
 */
#include "platform/soap/soap_service.h"

#include <QMap>
#include <mutex>

namespace veltra::soap {

// The pointer refers into the operations vector: it is valid while the description lives and the
// vector is unchanged.
const Operation* ServiceDescription::find(const QString& name) const {
    for (const Operation& o : operations)
        if (o.name == name) return &o;
    return nullptr;
}

const Operation* ServiceDescription::findByInput(const QString& ns, const QString& element) const {
    // Name and namespace must both match, and the first match wins, so two operations sharing a
    // request element cannot be told apart.
    for (const Operation& o : operations)
        if (o.input && o.input->name == element && o.input->ns == ns) return &o;
    return nullptr;
}

struct Registry::Impl {
    mutable std::mutex mutex;
    QMap<QString, std::shared_ptr<const ServiceDescription>> services;
};

Registry::Registry() : d_(std::make_unique<Impl>()) {}

Registry& Registry::instance() {
    // Created on first use, so code that registers during static initialisation finds it ready
    // whatever the order of the modules.
    static Registry r;
    return r;
}

// The description must not be null, as its name is the key.
void Registry::add(std::shared_ptr<const ServiceDescription> description) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    d_->services.insert(description->interfaceName, std::move(description));
}

std::shared_ptr<const ServiceDescription> Registry::find(const QString& interfaceName) const {
    std::lock_guard<std::mutex> lock(d_->mutex);
    // An unknown name gives a null pointer. A description replaced later stays alive for those who
    // already hold it.
    return d_->services.value(interfaceName);
}

QStringList Registry::names() const {
    std::lock_guard<std::mutex> lock(d_->mutex);
    return d_->services.keys();
}

}  // namespace veltra::soap
