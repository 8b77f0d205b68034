/*
 * Moves values between C++ records and XML, guided by the record descriptions.
 * writeRecordContent() and readRecordContent() walk the elements and call the functions stored in
 * each one, which come back here for nested records, enumerations and any-type arrays. Any-type
 * values carry their own xsi:type, so they are written and read by a switch on that type instead
 * of a description. The reading functions consume their element up to its end, which is what lets
 * the loops over nextChild() continue with the next sibling.
 */
#include "platform/soap/soap_types.h"

#include "platform/error.h"
#include "platform/soap/soap_xml.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>

namespace veltra::soap {

void writeRecordContent(XmlOut& out, const RecordType& type, const void* record) {
    for (const Element& e : type.elements) {
        // More than an omission of empty fields: write() dereferences the optional member, which
        // must hold a value.
        if (!e.assigned(record)) continue;
        out.start(e.ns, e.name);
        // An element that another namespace's schema declares with several types names its own.
        if (e.kind == Kind::Record && e.ns != type.ns) {
            // The prefix is used inside an attribute value, where it has to be bound explicitly
            // for the reader to resolve it.
            out.writer().writeNamespace(e.record->ns, QStringLiteral("dc"));
            out.attribute(kXsiNs, QStringLiteral("type"), QStringLiteral("dc:") + e.record->name);
        }
        e.write(record, out);
        out.end();
    }
}

// Elements are accepted in any order and missing ones leave their members untouched. If an element
// is repeated, the last one read replaces the earlier value.
void readRecordContent(XmlIn& in, const RecordType& type, void* record) {
    // Taken before the first nextChild(), because afterwards the reader reports the child's
    // namespace.
    const QString outerNs = in.ns();
    while (in.nextChild()) {
        const Element* match = nullptr;
        // Only the local name is matched here; the namespace is checked separately so that a wrong
        // one gives an error instead of being skipped as unknown.
        for (const Element& e : type.elements)
            if (e.name == in.name()) match = &e;
        if (!match) {
            in.skip();  // an element a later version of the service added
            continue;
        }
        // Some toolkits write a nested record's elements in the namespace of the element that
        // holds it; that slip is read, any other namespace is refused.
        if (in.ns() != match->ns && in.ns() != outerNs)
            in.fail(
                QStringLiteral("el elemento <%1> llegó en el espacio de nombres \"%2\"; se esperaba \"%3\"")
                    .arg(match->name, in.ns(), match->ns));
        // A nil element is treated like an absent one: the member is not assigned, and text such
        // as an empty number is not parsed.
        if (in.isNil()) {
            in.skip();
            continue;
        }
        match->read(record, in);
    }
}

void writeText(XmlOut& out, const QString& text) {
    out.text(text);
}

QString readText(XmlIn& in) {
    return in.text();
}

void failValue(XmlIn& in, const char* type, const QString& text) {
    in.fail(QStringLiteral("<%1> no es un valor %2: \"%3\"").arg(in.name(), QString::fromLatin1(type), text));
}

// The index is the enumerator's integer value, so enumerators must run from 0 in the order of
// type.values. With two names, 1 writes the second and 2 raises an error instead of reading past
// the list.
void writeEnumName(XmlOut& o, const EnumType& type, int index) {
    if (index < 0 || index >= type.values.size())
        throw Error(QStringLiteral("Valor %1 fuera de la enumeración %2").arg(index).arg(type.name));
    o.text(type.values[index]);
}

// The inverse of writeEnumName(): surrounding blanks are ignored, but letter case must match.
int readEnumIndex(XmlIn& i, const EnumType& type) {
    const QString t = i.text().trimmed();
    const qsizetype index = type.values.indexOf(t);
    if (index < 0) i.fail(QStringLiteral("\"%1\" no es un valor de %2").arg(t, type.name));
    return int(index);
}

namespace {

// Day zero of the Variant date numbers, used in both directions; changing it on one side would
// shift every date.
const QDateTime kEpoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);

// The names use the xs and arr prefixes without declaring them, so an enclosing element must have
// bound both. Types without a case travel as strings, in step with the default branch of
// writeAnyValue().
QString xsdTypeOf(const Variant& v) {
    switch (v.type()) {
        case VarType::SmallInt:
            return QStringLiteral("xs:short");
        case VarType::Integer:
            return QStringLiteral("xs:int");
        case VarType::Int64:
            return QStringLiteral("xs:long");
        case VarType::Double:
            return QStringLiteral("xs:double");
        case VarType::Currency:
            return QStringLiteral("xs:decimal");
        case VarType::Date:
            return QStringLiteral("xs:dateTime");
        case VarType::Boolean:
            return QStringLiteral("xs:boolean");
        case VarType::ByteArray:
            return QStringLiteral("xs:base64Binary");
        case VarType::Array:
            return QStringLiteral("arr:ArrayOfanyType");
        default:
            return QStringLiteral("xs:string");
    }
}

void writeAnyValue(XmlOut& out, const Variant& v) {
    out.start(kArraysNs, QStringLiteral("anyType"));
    // Empty and null are both sent as nil, and readAnyValue() returns null for either, so the
    // difference does not survive a round trip.
    if (v.isEmptyOrNull()) {
        out.attribute(kXsiNs, QStringLiteral("nil"), QStringLiteral("true"));
        out.end();
        return;
    }
    out.attribute(kXsiNs, QStringLiteral("type"), xsdTypeOf(v));
    switch (v.type()) {
        case VarType::Array:
            // Items are written as anyType elements inside this one, to any depth; readAnyValue()
            // follows the same nesting through readAnyArray().
            for (const Variant& item : v.toArray()) writeAnyValue(out, item);
            break;
        case VarType::Double:
            // 17 significant digits are enough for any double to be read back exactly.
            out.text(QString::number(v.toDouble(), 'g', 17));
            break;
        case VarType::Currency:
            // The scaled integer counts ten-thousandths: 12345 is sent as 1.2345.
            out.text(QString::number(double(v.currencyScaled()) / 10000.0, 'f', 4));
            break;
        case VarType::Date:
            // Days become milliseconds, so 2.5 gives 216000000 and is sent as
            // 1900-01-01T12:00:00.000. Rounding keeps a fraction that falls just under a
            // millisecond from losing it.
            out.text(kEpoch.addMSecs(qint64(std::llround(v.toDateTime() * 86400000.0)))
                         .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
            break;
        case VarType::Boolean:
            out.text(v.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
            break;
        case VarType::ByteArray:
            out.text(QString::fromLatin1(v.toByteArray().toBase64()));
            break;
        case VarType::SmallInt:
        case VarType::Integer:
        case VarType::Int64:
            out.text(QString::number(v.toInt64()));
            break;
        default:
            out.text(v.toString());
    }
    out.end();
}

// The attributes are looked at first, because text() and readAnyArray() move the reader past the
// start of the element.
Variant readAnyValue(XmlIn& in) {
    if (in.isNil()) {
        in.skip();
        return Variant::null();
    }
    const auto [ns, type] = in.xsiType();
    if (type == QLatin1String("ArrayOfanyType")) return Variant(readAnyArray(in));
    const QString t = in.text();
    // Values with no type, or with one from outside XML Schema, are kept as text, blanks included;
    // the trimmed copy serves only the parsed types below.
    if (ns != kXsdNs || type.isEmpty() || type == QLatin1String("string")) return Variant(t);
    const QString s = t.trimmed();
    bool ok = true;
    Variant v;
    if (type == QLatin1String("int") || type == QLatin1String("short") || type == QLatin1String("byte") ||
        type == QLatin1String("unsignedByte") || type == QLatin1String("unsignedShort")) {
        v = Variant(s.toInt(&ok));
    } else if (type == QLatin1String("long") || type == QLatin1String("unsignedInt") ||
               type == QLatin1String("integer")) {
        // These need 64 bits: an unsignedInt of 4294967295 does not fit an int. An integer too
        // large even for 64 bits clears ok and is refused.
        v = Variant(std::int64_t(s.toLongLong(&ok)));
    } else if (type == QLatin1String("double") || type == QLatin1String("float") ||
               type == QLatin1String("decimal")) {
        // A decimal also becomes a double, so a currency value written by writeAnyValue() does not
        // come back as currency.
        v = Variant(s.toDouble(&ok));
    } else if (type == QLatin1String("boolean")) {
        // Checked apart from the value, since any other word would otherwise pass as false.
        ok = s == QLatin1String("true") || s == QLatin1String("false") || s == QLatin1String("1") ||
             s == QLatin1String("0");
        v = Variant(s == QLatin1String("true") || s == QLatin1String("1"));
    } else if (type == QLatin1String("dateTime")) {
        QDateTime d = QDateTime::fromString(s, Qt::ISODateWithMs);
        ok = d.isValid();
        if (ok) {
            d.setTimeSpec(Qt::UTC);  // a date-time here carries no zone
            // Reverses the writer's sum: 1900-01-01T12:00:00 is 216000000 ms after day zero, which
            // gives 2.5.
            v = Variant::date(double(kEpoch.msecsTo(d)) / 86400000.0);
        }
    } else if (type == QLatin1String("base64Binary")) {
        auto r = QByteArray::fromBase64Encoding(s.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        ok = bool(r);
        if (ok) v = Variant(*r);
    } else {
        // Schema types not listed above are handed over as their untrimmed text, not refused; ok
        // is still true here.
        v = Variant(t);
    }
    // One exit for all failed conversions. The quoted text is cut to 40 characters so that a long
    // value, such as binary data, does not fill the message.
    if (!ok) in.fail(QStringLiteral("\"%1\" no es un valor xs:%2").arg(s.left(40), type));
    return v;
}

}  // namespace

void writeAnyArray(XmlOut& out, const VariantArray& values) {
    for (const Variant& v : values) writeAnyValue(out, v);
}

// Returns an empty array for an element without children. Child names are not checked: each child
// is read as one value, in document order.
VariantArray readAnyArray(XmlIn& in) {
    VariantArray values;
    while (in.nextChild()) values << readAnyValue(in);
    return values;
}

}  // namespace veltra::soap
