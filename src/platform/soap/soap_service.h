// A SOAP 1.1 document/literal interface: its operations in order, each with its SOAP action and
// the message records it sends and answers (a message record is the body's element: its type name
// is the element name). The registry holds the interfaces registered when the module loads, so
// that their descriptions (and WSDL) can be had by name. Registering the same interface again
// replaces it. The registry is guarded by a lock; descriptions are read-only once registered.
#pragma once

#include "platform/soap/soap_types.h"

#include <QString>
#include <memory>
#include <vector>

namespace veltra::soap {

struct Operation {
    QString name;
    QString soapAction;
    const RecordType* input = nullptr;
    const RecordType* output = nullptr;  // nullptr: a one-way operation
};

struct ServiceDescription {
    QString interfaceName;  // the port type
    QString targetNs;
    QString serviceName;  // wsdl:service
    QString portName;     // wsdl:port
    QString bindingName;
    std::vector<Operation> operations;

    const Operation* find(const QString& name) const;
    // The operation whose request is the given body element.
    const Operation* findByInput(const QString& ns, const QString& element) const;
};

// Adds operation Req -> Resp with the action prefix + name.
template <class Req, class Resp>
Operation operation(const QString& name, const QString& actionPrefix) {
    return Operation{name, actionPrefix + name, &Req::soapType(), &Resp::soapType()};
}

class Registry {
  public:
    static Registry& instance();
    void add(std::shared_ptr<const ServiceDescription> description);
    std::shared_ptr<const ServiceDescription> find(const QString& interfaceName) const;
    QStringList names() const;

  private:
    struct Impl;
    Registry();
    std::unique_ptr<Impl> d_;
};

}  // namespace veltra::soap
