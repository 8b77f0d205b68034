// The description of SOAP records, written once in C++: a record type lists its elements in wire
// order, each with its name, namespace and value kind, and reaches the member that holds it. The
// envelope writer and reader and the WSDL generator all read the same description.
// A record class keeps each element in a std::optional member (an element is sent only when it is
// assigned) and answers its description from a static soapType(); an enumeration answers its names
// from soapEnumType(E). Descriptions are built once and only read afterwards: safe from any thread.
#pragma once

#include "platform/variant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

namespace veltra::soap {

inline const QString kEnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
inline const QString kXsdNs = QStringLiteral("http://www.w3.org/2001/XMLSchema");
inline const QString kXsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
// Where the web-service platform puts its any-type arrays ("ArrayOfanyType").
inline const QString kArraysNs = QStringLiteral("http://schemas.microsoft.com/2003/10/Serialization/Arrays");
// The web-service platform's default target namespace.
inline const QString kDefaultTargetNs = QStringLiteral("http://tempuri.org/");

// The platform's data-contract namespace of a library or namespace name.
inline QString dataContractNamespace(const QString& name) {
    return QStringLiteral("http://schemas.datacontract.org/2004/07/") + name;
}

enum class Kind { String, Int, Long, Boolean, Double, Bytes, AnyArray, Enum, Record };

class XmlOut;
class XmlIn;
struct RecordType;

struct EnumType {
    QString name, ns;
    QStringList values;  // the names sent on the wire
};

struct Element {
    QString name, ns;
    Kind kind = Kind::String;
    const RecordType* record = nullptr;  // Kind::Record
    const EnumType* enumType = nullptr;  // Kind::Enum
    std::function<bool(const void*)> assigned;
    std::function<void(const void*, XmlOut&)> write;  // the content inside the started element
    std::function<void(void*, XmlIn&)> read;          // the content up to the element's end
};

struct RecordType {
    QString name, ns;  // XML type name (and element name of a message record) and namespace
    std::vector<Element> elements;
};

// Writes and reads one record's elements (inside an element that the caller starts and ends).
void writeRecordContent(XmlOut& out, const RecordType& type, const void* record);
void readRecordContent(XmlIn& in, const RecordType& type, void* record);

// Value kinds. Each writes its text or child elements and reads them back; a value that does not
// parse raises veltra::Error naming the element.
template <class T, class = void>
struct Traits;

void writeText(XmlOut& out, const QString& text);
QString readText(XmlIn& in);
[[noreturn]] void failValue(XmlIn& in, const char* type, const QString& text);
void writeAnyArray(XmlOut& out, const VariantArray& values);
VariantArray readAnyArray(XmlIn& in);

template <>
struct Traits<QString> {
    static constexpr Kind kind = Kind::String;
    static void write(XmlOut& o, const QString& v) { writeText(o, v); }
    static QString read(XmlIn& i) { return readText(i); }
};
template <>
struct Traits<qint32> {
    static constexpr Kind kind = Kind::Int;
    static void write(XmlOut& o, qint32 v) { writeText(o, QString::number(v)); }
    static qint32 read(XmlIn& i) {
        const QString t = readText(i).trimmed();
        bool ok = false;
        const qint32 v = t.toInt(&ok);
        if (!ok) failValue(i, "int", t);
        return v;
    }
};
template <>
struct Traits<qint64> {
    static constexpr Kind kind = Kind::Long;
    static void write(XmlOut& o, qint64 v) { writeText(o, QString::number(v)); }
    static qint64 read(XmlIn& i) {
        const QString t = readText(i).trimmed();
        bool ok = false;
        const qint64 v = t.toLongLong(&ok);
        if (!ok) failValue(i, "long", t);
        return v;
    }
};
template <>
struct Traits<bool> {
    static constexpr Kind kind = Kind::Boolean;
    static void write(XmlOut& o, bool v) {
        writeText(o, v ? QStringLiteral("true") : QStringLiteral("false"));
    }
    static bool read(XmlIn& i) {
        const QString t = readText(i).trimmed();
        if (t == QLatin1String("true") || t == QLatin1String("1")) return true;
        if (t == QLatin1String("false") || t == QLatin1String("0")) return false;
        failValue(i, "boolean", t);
    }
};
template <>
struct Traits<double> {
    static constexpr Kind kind = Kind::Double;
    static void write(XmlOut& o, double v) { writeText(o, QString::number(v, 'g', 17)); }
    static double read(XmlIn& i) {
        const QString t = readText(i).trimmed();
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (!ok) failValue(i, "double", t);
        return v;
    }
};
template <>
struct Traits<QByteArray> {
    static constexpr Kind kind = Kind::Bytes;
    static void write(XmlOut& o, const QByteArray& v) { writeText(o, QString::fromLatin1(v.toBase64())); }
    static QByteArray read(XmlIn& i) {
        const QString t = readText(i).simplified().remove(QLatin1Char(' '));
        auto r = QByteArray::fromBase64Encoding(t.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!r) failValue(i, "base64Binary", t.left(40));
        return *r;
    }
};
template <>
struct Traits<VariantArray> {
    static constexpr Kind kind = Kind::AnyArray;
    static void write(XmlOut& o, const VariantArray& v) { writeAnyArray(o, v); }
    static VariantArray read(XmlIn& i) { return readAnyArray(i); }
};
template <class T>
struct Traits<T, std::void_t<decltype(T::soapType())>> {
    static constexpr Kind kind = Kind::Record;
    static const RecordType* record() { return &T::soapType(); }
    static void write(XmlOut& o, const T& v) { writeRecordContent(o, T::soapType(), &v); }
    static T read(XmlIn& i) {
        T r{};
        readRecordContent(i, T::soapType(), &r);
        return r;
    }
};
void writeEnumName(XmlOut& o, const EnumType& type, int index);
int readEnumIndex(XmlIn& i, const EnumType& type);
template <class E>
struct Traits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr Kind kind = Kind::Enum;
    static const EnumType* enumType() { return &soapEnumType(E{}); }
    static void write(XmlOut& o, E v) { writeEnumName(o, soapEnumType(E{}), int(v)); }
    static E read(XmlIn& i) { return E(readEnumIndex(i, soapEnumType(E{}))); }
};

// Builds a record's description from its members:
//   RecordBuilder<T_SALIDA2>("T_SALIDA", ns).element("CODIGO_SALIDA", &T_SALIDA2::CODIGO_SALIDA).build()
// An element is in the record's namespace unless another is given.
template <class R>
class RecordBuilder {
  public:
    RecordBuilder(QString name, QString ns) {
        type_.name = std::move(name);
        type_.ns = std::move(ns);
    }

    template <class T>
    RecordBuilder& element(const QString& name, std::optional<T> R::*member, const QString& ns = QString()) {
        Element e;
        e.name = name;
        e.ns = ns.isEmpty() ? type_.ns : ns;
        e.kind = Traits<T>::kind;
        if constexpr (Traits<T>::kind == Kind::Record) e.record = Traits<T>::record();
        if constexpr (Traits<T>::kind == Kind::Enum) e.enumType = Traits<T>::enumType();
        e.assigned = [member](const void* r) { return (static_cast<const R*>(r)->*member).has_value(); };
        e.write = [member](const void* r, XmlOut& o) {
            Traits<T>::write(o, *(static_cast<const R*>(r)->*member));
        };
        e.read = [member](void* r, XmlIn& i) { static_cast<R*>(r)->*member = Traits<T>::read(i); };
        type_.elements.push_back(std::move(e));
        return *this;
    }

    RecordType build() { return std::move(type_); }

  private:
    RecordType type_;
};

}  // namespace veltra::soap
