#include "platform/soap/soap_xml.h"

#include "platform/error.h"
#include "platform/soap/soap_types.h"

namespace veltra::soap {

XmlOut::XmlOut(QByteArray* target) : w_(target) {}

void XmlOut::startRoot(const QString& ns, const QString& name) {
    w_.writeStartDocument();
    w_.writeNamespace(kEnvelopeNs, QStringLiteral("soap"));
    w_.writeNamespace(kXsiNs, QStringLiteral("xsi"));
    w_.writeNamespace(kXsdNs, QStringLiteral("xs"));
    w_.writeNamespace(kArraysNs, QStringLiteral("arr"));
    w_.writeStartElement(ns, name);
}

void XmlOut::start(const QString& ns, const QString& name) {
    w_.writeStartElement(ns, name);
}

void XmlOut::end() {
    w_.writeEndElement();
}

void XmlOut::text(const QString& t) {
    w_.writeCharacters(t);
}

void XmlOut::attribute(const QString& ns, const QString& name, const QString& value) {
    w_.writeAttribute(ns, name, value);
}

void XmlOut::finish() {
    w_.writeEndDocument();
}

XmlIn::XmlIn(const QByteArray& document) : r_(document) {
    r_.setNamespaceProcessing(true);
    r_.setEntityExpansionLimit(0);
}

QXmlStreamReader::TokenType XmlIn::next() {
    const QXmlStreamReader::TokenType t = r_.readNext();
    switch (t) {
        case QXmlStreamReader::DTD:
            fail(QStringLiteral("el documento trae una declaración de tipo (DTD), que no se admite"));
        case QXmlStreamReader::EntityReference:
            fail(QStringLiteral("el documento usa la entidad \"%1\", que no se admite").arg(r_.name()));
        case QXmlStreamReader::Invalid:
            if (r_.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                fail(QStringLiteral("el documento XML está incompleto"));
            fail(QStringLiteral("XML no válido en la línea %1: %2")
                     .arg(r_.lineNumber())
                     .arg(r_.errorString()));
        case QXmlStreamReader::StartElement: {
            if (int(names_.size()) >= kMaxDepth)
                fail(QStringLiteral("el documento anida más de %1 elementos").arg(kMaxDepth));
            QHash<QString, QString> scope = scopes_.empty() ? QHash<QString, QString>() : scopes_.back();
            for (const QXmlStreamNamespaceDeclaration& d : r_.namespaceDeclarations())
                scope.insert(d.prefix().toString(), d.namespaceUri().toString());
            scopes_.push_back(std::move(scope));
            names_ << r_.name().toString();
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!scopes_.empty()) scopes_.pop_back();
            if (!names_.isEmpty()) names_.removeLast();
            break;
        case QXmlStreamReader::EndDocument:
            fail(QStringLiteral("el documento XML terminó antes de lo esperado"));
        default:
            break;
    }
    return t;
}

bool XmlIn::nextChild() {
    for (;;) {
        switch (next()) {
            case QXmlStreamReader::StartElement:
                return true;
            case QXmlStreamReader::EndElement:
                return false;
            case QXmlStreamReader::Characters:
                if (!r_.isWhitespace() && !names_.isEmpty())
                    fail(QStringLiteral("texto inesperado dentro de <%1>").arg(names_.last()));
                break;
            default:
                break;
        }
    }
}

QString XmlIn::text() {
    QString t;
    for (;;) {
        switch (next()) {
            case QXmlStreamReader::Characters:
                t += r_.text();
                break;
            case QXmlStreamReader::EndElement:
                return t;
            case QXmlStreamReader::StartElement:
                fail(QStringLiteral("se esperaba un valor y llegó el elemento <%1>").arg(r_.name()));
            default:
                break;
        }
    }
}

void XmlIn::skip() {
    int depth = 1;
    while (depth > 0) {
        const auto t = next();
        if (t == QXmlStreamReader::StartElement) ++depth;
        if (t == QXmlStreamReader::EndElement) --depth;
    }
}

bool XmlIn::isNil() const {
    const QStringView v = r_.attributes().value(kXsiNs, QStringLiteral("nil"));
    return v == QLatin1String("true") || v == QLatin1String("1");
}

std::pair<QString, QString> XmlIn::xsiType() const {
    const QString v = r_.attributes().value(kXsiNs, QStringLiteral("type")).toString().trimmed();
    if (v.isEmpty()) return {};
    const qsizetype colon = v.indexOf(QLatin1Char(':'));
    const QString prefix = colon < 0 ? QString() : v.left(colon);
    const QString local = colon < 0 ? v : v.mid(colon + 1);
    return {scopes_.empty() ? QString() : scopes_.back().value(prefix), local};
}

QString XmlIn::path() const {
    return names_.join(QLatin1Char('/'));
}

void XmlIn::fail(const QString& message) const {
    throw Error(QStringLiteral("Mensaje SOAP no válido: ") + message);
}

}  // namespace veltra::soap
