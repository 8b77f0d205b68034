// The XML under the envelopes: XmlOut writes UTF-8 with the SOAP, schema-instance, schema and
// array namespaces declared once at the root under fixed prefixes (so xsi:type values can name
// them); XmlIn reads a document that came from outside. XmlIn refuses any document type
// declaration and entity reference (no entity is ever expanded), bounds the element depth and
// turns every parse error into veltra::Error with a clear text, never a crash.
// Both are used by one thread for one document.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <vector>

namespace veltra::soap {

class XmlOut {
  public:
    explicit XmlOut(QByteArray* target);

    // The root element, with the fixed prefixes declared on it.
    void startRoot(const QString& ns, const QString& name);
    void start(const QString& ns, const QString& name);
    void end();
    void text(const QString& t);
    void attribute(const QString& ns, const QString& name, const QString& value);
    void finish();
    QXmlStreamWriter& writer() { return w_; }

  private:
    QXmlStreamWriter w_;
};

class XmlIn {
  public:
    static constexpr int kMaxDepth = 64;

    explicit XmlIn(const QByteArray& document);

    // Moves to the next child element of the current one; false at the current one's end.
    bool nextChild();
    // The text of the current element up to its end; a child element inside is an error.
    QString text();
    // Skips the rest of the current element.
    void skip();

    QString name() const { return r_.name().toString(); }
    QString ns() const { return r_.namespaceUri().toString(); }
    bool isNil() const;
    QString attribute(const QString& name) const { return r_.attributes().value(name).toString(); }
    // xsi:type of the current element as namespace and local name; empty when there is none.
    std::pair<QString, QString> xsiType() const;
    // The path of the current element, for messages ("Envelope/Body/Translate").
    QString path() const;

    [[noreturn]] void fail(const QString& message) const;

  private:
    QXmlStreamReader::TokenType next();

    QXmlStreamReader r_;
    std::vector<QHash<QString, QString>> scopes_;  // prefix to namespace, one map per open element
    QStringList names_;
};

}  // namespace veltra::soap
