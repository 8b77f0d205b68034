/*
 * Answers the translation passes' questions about a component through Qt's meta-object properties
 * and casts to the interfaces DataAware and ReportTexts. Reading and writing a caption share one
 * property choice, so a translation lands where the original was read. Item lists and focus
 * controls get an empty answer here, which the passes take as nothing to translate. A subclass
 * handed to install() replaces these answers through the virtual methods, and current() falls back
 * to a static core instance without one.
 */
#include "language/component_access.h"

#include "platform/data/data_source.h"

#include <QVariant>

namespace veltra::language {

namespace {

// Borrowed: the installed object must outlive its use through current(). Null selects the core
// access.
const ComponentAccess* installed = nullptr;

// Objects whose "text" is what the user typed, not a caption.
bool isEditor(const QObject* c) {
    // inherits() compares class names along the meta-object chain, so subclasses match and no
    // widget header is needed.
    return c->inherits("QLineEdit") || c->inherits("QAbstractSpinBox") || c->inherits("QTextEdit") ||
           c->inherits("QPlainTextEdit") || c->inherits("QComboBox");
}

const char* captionProperty(const QObject* c) {
    const QMetaObject* m = c->metaObject();
    if (m->indexOfProperty("title") >= 0) return "title";
    if (m->indexOfProperty("text") >= 0 && !isEditor(c)) return "text";
    return nullptr;
}

}  // namespace

DataSetComponent::DataSetComponent(QObject* owner, const QString& name, data::ClientDataSet* dataSet)
    : QObject(owner), dataSet_(dataSet) {
    setObjectName(name);
}

std::optional<QString> ComponentAccess::caption(const QObject* c) const {
    const char* p = captionProperty(c);
    if (!p) return std::nullopt;
    return c->property(p).toString();
}

void ComponentAccess::setCaption(QObject* c, const QString& text) const {
    if (const char* p = captionProperty(c)) c->setProperty(p, text);
}

std::optional<QString> ComponentAccess::hint(const QObject* c) const {
    // The property test keeps "has no hint" (nullopt) apart from a hint that is merely empty.
    if (c->metaObject()->indexOfProperty("toolTip") < 0) return std::nullopt;
    return c->property("toolTip").toString();
}

void ComponentAccess::setHint(QObject* c, const QString& text) const {
    if (c->metaObject()->indexOfProperty("toolTip") >= 0) c->setProperty("toolTip", text);
}

std::optional<QStringList> ComponentAccess::items(const QObject*) const {
    return std::nullopt;
}

void ComponentAccess::setItems(QObject*, const QStringList&) const {}

data::ClientDataSet* ComponentAccess::dataSet(const QObject* c) const {
    const auto* d = dynamic_cast<const DataAware*>(c);
    if (!d) return nullptr;
    // A dataset named directly wins over the one behind the data source. A null component fails
    // the cast and gives nullptr.
    if (data::ClientDataSet* ds = d->DataSet()) return ds;
    if (data::DataSource* src = d->DataSource()) return src->DataSet();
    return nullptr;
}

QObject* ComponentAccess::focusControl(const QObject*) const {
    return nullptr;
}

QString ComponentAccess::dataField(const QObject* c) const {
    if (!c) return QString();
    // A DataAware component's answer is final even when empty; the dynamic property is read only
    // for other objects.
    if (const auto* d = dynamic_cast<const DataAware*>(c)) return d->DataField();
    return c->property("DataField").toString();
}

ReportTexts* ComponentAccess::report(QObject* c) const {
    return dynamic_cast<ReportTexts*>(c);
}

const ComponentAccess& ComponentAccess::current() {
    static const ComponentAccess core;
    return installed ? *installed : core;
}

void ComponentAccess::install(const ComponentAccess* access) {
    installed = access;
}

}  // namespace veltra::language
