#include "platform/soap/soap_wsdl.h"

#include "platform/soap/soap_xml.h"

#include <QMap>
#include <QSet>
#include <QXmlStreamWriter>

namespace veltra::soap {

namespace {

const QString kWsdlNs = QStringLiteral("http://schemas.xmlsoap.org/wsdl/");
const QString kSoapBindingNs = QStringLiteral("http://schemas.xmlsoap.org/wsdl/soap/");
const QString kAnyType = QStringLiteral("xs:anyType");

// What the schemas must declare, gathered from the operations' records.
struct Catalog {
    QList<const RecordType*> messages, records;
    QList<const EnumType*> enums;
    QMap<QString, QMap<QString, QString>> globals;  // namespace -> element name -> type
    QStringList namespaces;
    QMap<QString, QString> prefixes;

    QString prefixed(const QString& ns, const QString& name) const { return prefixes.value(ns) + ':' + name; }

    void addNamespace(const QString& ns) {
        if (!namespaces.contains(ns)) namespaces << ns;
    }

    // Every record gets a named complex type; a message record also its element.
    void collect(const RecordType* r, bool message) {
        if (message && !messages.contains(r)) messages << r;
        if (records.contains(r)) return;
        records << r;
        addNamespace(r->ns);
        for (const Element& e : r->elements) {
            addNamespace(e.ns);
            if (e.kind == Kind::Record) collect(e.record, false);
            if (e.kind == Kind::Enum && !enums.contains(e.enumType)) {
                enums << e.enumType;
                addNamespace(e.enumType->ns);
            }
        }
    }

    void assignPrefixes(const QString& targetNs) {
        prefixes.insert(kXsdNs, QStringLiteral("xs"));
        prefixes.insert(targetNs, QStringLiteral("tns"));
        prefixes.insert(kArraysNs, QStringLiteral("arr"));
        int n = 0;
        for (const QString& ns : namespaces)
            if (!prefixes.contains(ns)) prefixes.insert(ns, QStringLiteral("q%1").arg(++n));
    }

    QString typeOf(const Element& e) const {
        switch (e.kind) {
            case Kind::String:
                return QStringLiteral("xs:string");
            case Kind::Int:
                return QStringLiteral("xs:int");
            case Kind::Long:
                return QStringLiteral("xs:long");
            case Kind::Boolean:
                return QStringLiteral("xs:boolean");
            case Kind::Double:
                return QStringLiteral("xs:double");
            case Kind::Bytes:
                return QStringLiteral("xs:base64Binary");
            case Kind::AnyArray:
                return QStringLiteral("arr:ArrayOfanyType");
            case Kind::Enum:
                return prefixed(e.enumType->ns, e.enumType->name);
            case Kind::Record:
                return prefixed(e.record->ns, e.record->name);
        }
        return kAnyType;
    }

    void collectGlobals() {
        for (const RecordType* r : records)
            for (const Element& e : r->elements) {
                if (e.ns == r->ns) continue;
                auto& names = globals[e.ns];
                const QString t = typeOf(e);
                if (names.contains(e.name) && names.value(e.name) != t)
                    names[e.name] = kAnyType;
                else
                    names.insert(e.name, t);
            }
    }
};

bool nillable(Kind k) {
    return k == Kind::String || k == Kind::Bytes || k == Kind::AnyArray || k == Kind::Record;
}

void writeComplexType(QXmlStreamWriter& w, const Catalog& c, const RecordType& r, const QString& name) {
    w.writeStartElement(kXsdNs, QStringLiteral("complexType"));
    w.writeAttribute(QStringLiteral("name"), name);
    w.writeStartElement(kXsdNs, QStringLiteral("sequence"));
    for (const Element& e : r.elements) {
        w.writeStartElement(kXsdNs, QStringLiteral("element"));
        w.writeAttribute(QStringLiteral("minOccurs"), QStringLiteral("0"));
        if (e.ns != r.ns) {
            w.writeAttribute(QStringLiteral("ref"), c.prefixed(e.ns, e.name));
        } else {
            w.writeAttribute(QStringLiteral("name"), e.name);
            if (nillable(e.kind)) w.writeAttribute(QStringLiteral("nillable"), QStringLiteral("true"));
            w.writeAttribute(QStringLiteral("type"), c.typeOf(e));
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
}

void writeSchema(QXmlStreamWriter& w, const Catalog& c, const QString& ns) {
    w.writeStartElement(kXsdNs, QStringLiteral("schema"));
    w.writeAttribute(QStringLiteral("elementFormDefault"), QStringLiteral("qualified"));
    w.writeAttribute(QStringLiteral("targetNamespace"), ns);
    for (const QString& other : c.namespaces) {
        if (other == ns) continue;
        w.writeStartElement(kXsdNs, QStringLiteral("import"));
        w.writeAttribute(QStringLiteral("namespace"), other);
        w.writeEndElement();
    }
    if (ns == kArraysNs) {
        w.writeStartElement(kXsdNs, QStringLiteral("complexType"));
        w.writeAttribute(QStringLiteral("name"), QStringLiteral("ArrayOfanyType"));
        w.writeStartElement(kXsdNs, QStringLiteral("sequence"));
        w.writeStartElement(kXsdNs, QStringLiteral("element"));
        w.writeAttribute(QStringLiteral("minOccurs"), QStringLiteral("0"));
        w.writeAttribute(QStringLiteral("maxOccurs"), QStringLiteral("unbounded"));
        w.writeAttribute(QStringLiteral("name"), QStringLiteral("anyType"));
        w.writeAttribute(QStringLiteral("nillable"), QStringLiteral("true"));
        w.writeAttribute(QStringLiteral("type"), kAnyType);
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
    }
    for (const RecordType* r : c.messages) {
        if (r->ns != ns) continue;
        w.writeStartElement(kXsdNs, QStringLiteral("element"));
        w.writeAttribute(QStringLiteral("name"), r->name);
        w.writeAttribute(QStringLiteral("type"), c.prefixed(r->ns, r->name));
        w.writeEndElement();
    }
    for (const RecordType* r : c.records) {
        if (r->ns != ns) continue;
        writeComplexType(w, c, *r, r->name);
    }
    for (const EnumType* e : c.enums) {
        if (e->ns != ns) continue;
        w.writeStartElement(kXsdNs, QStringLiteral("simpleType"));
        w.writeAttribute(QStringLiteral("name"), e->name);
        w.writeStartElement(kXsdNs, QStringLiteral("restriction"));
        w.writeAttribute(QStringLiteral("base"), QStringLiteral("xs:string"));
        for (const QString& v : e->values) {
            w.writeStartElement(kXsdNs, QStringLiteral("enumeration"));
            w.writeAttribute(QStringLiteral("value"), v);
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndElement();
    }
    const auto globals = c.globals.value(ns);
    for (auto it = globals.begin(); it != globals.end(); ++it) {
        w.writeStartElement(kXsdNs, QStringLiteral("element"));
        w.writeAttribute(QStringLiteral("name"), it.key());
        w.writeAttribute(QStringLiteral("nillable"), QStringLiteral("true"));
        w.writeAttribute(QStringLiteral("type"), it.value());
        w.writeEndElement();
    }
    w.writeEndElement();
}

QString messageName(const ServiceDescription& s, const Operation& o, bool input) {
    return QStringLiteral("%1_%2_%3")
        .arg(s.interfaceName, o.name,
             input ? QStringLiteral("InputMessage") : QStringLiteral("OutputMessage"));
}

}  // namespace

QByteArray generateWsdl(const ServiceDescription& s, const QString& location) {
    Catalog c;
    c.addNamespace(s.targetNs);
    c.addNamespace(kArraysNs);
    for (const Operation& o : s.operations) {
        c.collect(o.input, true);
        if (o.output) c.collect(o.output, true);
    }
    c.assignPrefixes(s.targetNs);
    c.collectGlobals();

    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeNamespace(kWsdlNs, QStringLiteral("wsdl"));
    w.writeNamespace(kSoapBindingNs, QStringLiteral("soap"));
    for (const QString& ns : c.namespaces) w.writeNamespace(ns, c.prefixes.value(ns));
    w.writeNamespace(kXsdNs, QStringLiteral("xs"));
    w.writeStartElement(kWsdlNs, QStringLiteral("definitions"));
    w.writeAttribute(QStringLiteral("name"), s.serviceName);
    w.writeAttribute(QStringLiteral("targetNamespace"), s.targetNs);

    w.writeStartElement(kWsdlNs, QStringLiteral("types"));
    for (const QString& ns : c.namespaces) writeSchema(w, c, ns);
    w.writeEndElement();

    for (const Operation& o : s.operations) {
        for (bool input : {true, false}) {
            const RecordType* r = input ? o.input : o.output;
            if (!r) continue;
            w.writeStartElement(kWsdlNs, QStringLiteral("message"));
            w.writeAttribute(QStringLiteral("name"), messageName(s, o, input));
            w.writeStartElement(kWsdlNs, QStringLiteral("part"));
            w.writeAttribute(QStringLiteral("name"), QStringLiteral("parameters"));
            w.writeAttribute(QStringLiteral("element"), c.prefixed(r->ns, r->name));
            w.writeEndElement();
            w.writeEndElement();
        }
    }

    w.writeStartElement(kWsdlNs, QStringLiteral("portType"));
    w.writeAttribute(QStringLiteral("name"), s.interfaceName);
    for (const Operation& o : s.operations) {
        w.writeStartElement(kWsdlNs, QStringLiteral("operation"));
        w.writeAttribute(QStringLiteral("name"), o.name);
        w.writeEmptyElement(kWsdlNs, QStringLiteral("input"));
        w.writeAttribute(QStringLiteral("message"), QStringLiteral("tns:") + messageName(s, o, true));
        if (o.output) {
            w.writeEmptyElement(kWsdlNs, QStringLiteral("output"));
            w.writeAttribute(QStringLiteral("message"), QStringLiteral("tns:") + messageName(s, o, false));
        }
        w.writeEndElement();
    }
    w.writeEndElement();

    w.writeStartElement(kWsdlNs, QStringLiteral("binding"));
    w.writeAttribute(QStringLiteral("name"), s.bindingName);
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("tns:") + s.interfaceName);
    w.writeEmptyElement(kSoapBindingNs, QStringLiteral("binding"));
    w.writeAttribute(QStringLiteral("style"), QStringLiteral("document"));
    w.writeAttribute(QStringLiteral("transport"), QStringLiteral("http://schemas.xmlsoap.org/soap/http"));
    for (const Operation& o : s.operations) {
        w.writeStartElement(kWsdlNs, QStringLiteral("operation"));
        w.writeAttribute(QStringLiteral("name"), o.name);
        w.writeEmptyElement(kSoapBindingNs, QStringLiteral("operation"));
        w.writeAttribute(QStringLiteral("soapAction"), o.soapAction);
        w.writeAttribute(QStringLiteral("style"), QStringLiteral("document"));
        for (bool input : {true, false}) {
            if (!input && !o.output) continue;
            w.writeStartElement(kWsdlNs, input ? QStringLiteral("input") : QStringLiteral("output"));
            w.writeEmptyElement(kSoapBindingNs, QStringLiteral("body"));
            w.writeAttribute(QStringLiteral("use"), QStringLiteral("literal"));
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();

    w.writeStartElement(kWsdlNs, QStringLiteral("service"));
    w.writeAttribute(QStringLiteral("name"), s.serviceName);
    w.writeStartElement(kWsdlNs, QStringLiteral("port"));
    w.writeAttribute(QStringLiteral("name"), s.portName);
    w.writeAttribute(QStringLiteral("binding"), QStringLiteral("tns:") + s.bindingName);
    w.writeEmptyElement(kSoapBindingNs, QStringLiteral("address"));
    w.writeAttribute(QStringLiteral("location"), location);
    w.writeEndElement();
    w.writeEndElement();

    w.writeEndElement();
    w.writeEndDocument();
    return xml;
}

QString wsdlAddress(const QByteArray& wsdl, const QString& serviceName, const QString& portName) {
    XmlIn in(wsdl);
    if (!in.nextChild() || in.name() != QLatin1String("definitions") || in.ns() != kWsdlNs)
        in.fail(QStringLiteral("no es una descripción WSDL 1.1"));
    QString location;
    while (in.nextChild()) {
        if (in.ns() != kWsdlNs || in.name() != QLatin1String("service") ||
            in.attribute(QStringLiteral("name")) != serviceName) {
            in.skip();
            continue;
        }
        while (in.nextChild()) {
            if (in.ns() != kWsdlNs || in.name() != QLatin1String("port") ||
                in.attribute(QStringLiteral("name")) != portName) {
                in.skip();
                continue;
            }
            while (in.nextChild()) {
                if (in.ns() == kSoapBindingNs && in.name() == QLatin1String("address"))
                    location = in.attribute(QStringLiteral("location")).trimmed();
                in.skip();
            }
        }
    }
    return location;
}

}  // namespace veltra::soap
