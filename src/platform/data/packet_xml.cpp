/*
 * Reads and writes the XML form of a Packet: a DATAPACKET element whose FIELD elements describe
 * the columns and whose ROW elements carry one attribute per value. XmlField ties a packet field
 * to its attribute name and, for a Memo, to the encoding of its text; readField builds it on the
 * way in and packetToXml on the way out. parseValue and valueText are the two directions for a
 * single value, so a change in one usually needs its counterpart in the other. Field descriptions
 * must come before the rows in the document, because row attributes are looked up by the names
 * collected from them. Malformed input raises an Error through xmlError.
 */
#include "platform/data/packet_xml.h"

#include "platform/datetime.h"
#include "platform/error.h"

#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>

namespace veltra::data {

namespace {

// Largest WIDTH accepted, 16777216; the value is checked as a 64-bit number before it is narrowed
// to int.
constexpr int kMaxWidth = 1 << 24;

[[noreturn]] void xmlError(const QString& what) {
    throw Error(QStringLiteral("Invalid XML data packet: %1").arg(what));
}

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; undefined bytes keep their Latin-1 value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Each byte gives one character, so this cannot fail. Bytes 0x80 to 0x9F go through the table,
// 0x85 for example taking entry 5; the others keep their value as the code point.
QString fromCp1252(const QByteArray& bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i) {
        const auto b = uchar(bytes[i]);
        out[i] = QChar(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b));
    }
    return out;
}

// false when some character has no Windows-1252 byte
bool toCp1252(const QString& s, QByteArray& out) {
    out.resize(s.size());
    for (int i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        // These code points equal their byte. What is left, 0x80 to 0x9F and everything above
        // 0xFF, must be found in the table.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out[i] = char(c);
            continue;
        }
        int found = -1;
        for (int k = 0; k < 32; ++k)
            if (kCp1252High[k] == c) found = k;
        // out already has its full size but is filled only up to this character, so it must not be
        // used after false.
        if (found < 0) return false;
        out[i] = char(0x80 + found);
    }
    return true;
}

// How a Memo's text becomes bytes before base64: Ansi uses one Windows-1252 byte per character,
// Wide two bytes of UTF-16, low byte first. Other field types have None.
enum class BlobText { None, Ansi, Wide };

// A column as the XML names it. attrName is the attribute that holds the value in each ROW and can
// differ from field.name when that is not usable as an XML name.
struct XmlField {
    PacketField field;
    QString attrName;
    BlobText text = BlobText::None;
};

// Stricter than XML itself: a letter or underscore first, then also digits, '-' and '.'.
// "first-name" passes, "1st" and "unit price" do not. Names that begin with "xml" in any case are
// reserved by the XML standard.
bool isXmlName(const QString& s) {
    if (s.isEmpty()) return false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        const bool ok = c.isLetter() || c == QLatin1Char('_') ||
                        (i > 0 && (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.')));
        if (!ok) return false;
    }
    return !s.startsWith(QLatin1String("xml"), Qt::CaseInsensitive);
}

QString two(int v) {
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

// Gives yyyymmdd without separators, 9 February 2024 as "20240209". The zero padding matters
// because parseDate cuts the parts out by position.
QString dateText(double v) {
    const auto d = dt::decodeDate(v);
    return QString::number(d.year).rightJustified(4, QLatin1Char('0')) + two(d.month) + two(d.day);
}

// The milliseconds follow the seconds directly, always as three digits: 9:05:07 and 45 ms gives
// "09:05:07045".
QString timeText(double v) {
    const auto t = dt::decodeTime(v);
    return two(t.hour) + QLatin1Char(':') + two(t.minute) + QLatin1Char(':') + two(t.second) +
           QString::number(t.msec).rightJustified(3, QLatin1Char('0'));
}

QString currencyText(std::int64_t scaled) {
    const bool neg = scaled < 0;
    // Negating the lowest 64-bit value would overflow, so one is added before the sign change and
    // again after it as unsigned. For -15000 that is 14999 + 1 = 15000, which gives "1", then the
    // fraction 5000, and finally "-1.5".
    const std::uint64_t a = neg ? std::uint64_t(-(scaled + 1)) + 1 : std::uint64_t(scaled);
    QString s = QString::number(a / 10000);
    std::uint64_t frac = a % 10000;
    if (frac) {
        // Padding comes before the trailing zeros are cut, or small fractions would grow: 50
        // becomes "0050" and then "005", so the value reads 0.005 and not 0.5.
        QString f = QString::number(frac).rightJustified(4, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0'))) f.chop(1);
        s += QLatin1Char('.') + f;
    }
    return neg ? QLatin1Char('-') + s : s;
}

// Expects a value that is neither empty nor Null; packetToXml leaves those out before it calls
// this.
QString valueText(const Variant& v, const XmlField& xf) {
    switch (xf.field.type) {
        case FieldType::String:
        case FieldType::FixedChar:
        case FieldType::WideString:
            return v.toString();
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::LargeInt:
            return QString::number(v.toInt64());
        case FieldType::Float:
            // The shortest text that reads back as the same double, so a round trip through XML
            // loses nothing.
            return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        case FieldType::Currency:
            // A Currency value supplies its scaled integer directly. Another number is rounded to
            // ten-thousandths, 12.34 becoming 123400 and then "12.34".
            return currencyText(v.type() == VarType::Currency ? v.currencyScaled()
                                                              : std::llround(v.toDouble() * 10000.0));
        case FieldType::Date:
            return dateText(v.toDateTime());
        case FieldType::Time:
            return timeText(v.toDateTime());
        case FieldType::DateTime:
            return dateText(v.toDateTime()) + QLatin1Char('T') + timeText(v.toDateTime());
        case FieldType::Boolean:
            return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        case FieldType::Memo: {
            const QString s = v.toString();
            QByteArray bytes;
            if (xf.text == BlobText::Wide) {
                bytes = QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
                // the packet's wide text is little-endian
                if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian)
                    for (int i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
            } else {
                // The result needs no test here: packetToXml picks Ansi only after toCp1252 has
                // succeeded for the string values of this column.
                toCp1252(s, bytes);
            }
            return QString::fromLatin1(bytes.toBase64());
        }
        case FieldType::Blob:
            return QString::fromLatin1(v.toByteArray().toBase64());
    }
    return QString();
}

// Writes what readField needs to rebuild the field. fieldname appears only when it differs from
// attrname, and readField falls back to attrname without it. The fieldtype and SUBTYPE pairs must
// stay among those mapFieldType knows, or a written packet could not be read again.
void writeFieldAttributes(QXmlStreamWriter& w, const XmlField& xf) {
    const PacketField& f = xf.field;
    if (xf.attrName != f.name) w.writeAttribute(QStringLiteral("fieldname"), f.name);
    w.writeAttribute(QStringLiteral("attrname"), xf.attrName);
    auto type = [&](const char* t) { w.writeAttribute(QStringLiteral("fieldtype"), QLatin1String(t)); };
    auto sub = [&](const char* t) { w.writeAttribute(QStringLiteral("SUBTYPE"), QLatin1String(t)); };
    auto width = [&](int n) { w.writeAttribute(QStringLiteral("WIDTH"), QString::number(n)); };
    switch (f.type) {
        case FieldType::String:
            type("string");
            width(f.size);
            break;
        case FieldType::FixedChar:
            type("string");
            sub("FixedChar");
            width(f.size);
            break;
        case FieldType::WideString:
            type("string.uni");
            // WIDTH counts bytes for wide text, two per character: size 20 is written as 40, and
            // readField halves it.
            width(f.size * 2);
            break;
        case FieldType::SmallInt:
            type("i2");
            break;
        case FieldType::Integer:
            type("i4");
            break;
        case FieldType::LargeInt:
            type("i8");
            break;
        case FieldType::Float:
            type("r8");
            break;
        case FieldType::Currency:
            // Currency shares "r8" with Float; the Money subtype alone tells them apart on
            // reading.
            type("r8");
            sub("Money");
            break;
        case FieldType::Date:
            type("date");
            break;
        case FieldType::Time:
            type("time");
            break;
        case FieldType::DateTime:
            type("dateTime");
            break;
        case FieldType::Boolean:
            type("boolean");
            break;
        case FieldType::Memo:
            type("bin.hex");
            // Must agree with the encoding valueText uses, since parseValue picks its decoder by
            // this subtype.
            sub(xf.text == BlobText::Wide ? "WideText" : "Text");
            break;
        case FieldType::Blob:
            type("bin.hex");
            sub("Binary");
            break;
    }
    if (f.required) w.writeAttribute(QStringLiteral("required"), QStringLiteral("true"));
    if (f.readOnly) w.writeAttribute(QStringLiteral("readonly"), QStringLiteral("true"));
}

// The states are single bits that rowStatusOf tests one by one. Unmodified is 0, and packetToXml
// then writes no RowState.
int rowStateOf(RowStatus s) {
    switch (s) {
        case RowStatus::Unmodified:
            return 0;
        case RowStatus::Original:
            return 1;
        case RowStatus::Deleted:
            return 2;
        case RowStatus::Inserted:
            return 4;
        case RowStatus::Modified:
            return 8;
    }
    return 0;
}

// Several bits can be set at once, so the order of the tests decides: 6 (4 and 2) gives Inserted,
// 10 (8 and 2) gives Deleted, and 9 (8 and 1) gives Modified. Unknown bits alone give Unmodified.
RowStatus rowStatusOf(int state) {
    if (state & 4) return RowStatus::Inserted;  // an inserted row edited again stays inserted
    if (state & 2) return RowStatus::Deleted;
    if (state & 8) return RowStatus::Modified;
    if (state & 1) return RowStatus::Original;
    return RowStatus::Unmodified;
}

// Accepts more type names than writeFieldAttributes produces, without regard to case. An unsigned
// type goes to a field that can hold its range: "ui1" reaches 255 and fits SmallInt, "ui2" reaches
// 65535 and needs Integer, "ui4" needs LargeInt. On false, out is not set.
bool mapFieldType(const QString& type, const QString& subtype, FieldType& out, BlobText& text) {
    const QString t = type.toLower();
    const QString s = subtype.toLower();
    text = BlobText::None;
    if (t == QLatin1String("string"))
        out = s == QLatin1String("fixedchar") ? FieldType::FixedChar : FieldType::String;
    else if (t == QLatin1String("string.uni"))
        out = FieldType::WideString;
    else if (t == QLatin1String("i1") || t == QLatin1String("i2") || t == QLatin1String("ui1"))
        out = FieldType::SmallInt;
    else if (t == QLatin1String("i4") || t == QLatin1String("ui2"))
        out = FieldType::Integer;
    else if (t == QLatin1String("i8") || t == QLatin1String("ui4"))
        out = FieldType::LargeInt;
    else if (t == QLatin1String("r8") || t == QLatin1String("r4") || t == QLatin1String("fixed") ||
             t == QLatin1String("fixedfmt"))
        out = s == QLatin1String("money") ? FieldType::Currency : FieldType::Float;
    else if (t == QLatin1String("date"))
        out = FieldType::Date;
    else if (t == QLatin1String("time"))
        out = FieldType::Time;
    else if (t == QLatin1String("datetime") || t == QLatin1String("sqldatetime"))
        out = FieldType::DateTime;
    else if (t == QLatin1String("boolean"))
        out = FieldType::Boolean;
    else if (t == QLatin1String("bin.hex")) {
        // A "bin.hex" field with a missing or unknown subtype is treated as a Blob, which keeps
        // its bytes undecoded.
        if (s == QLatin1String("text"))
            out = FieldType::Memo, text = BlobText::Ansi;
        else if (s == QLatin1String("widetext"))
            out = FieldType::Memo, text = BlobText::Wide;
        else
            out = FieldType::Blob;
    } else
        return false;
    return true;
}

// Reads a fixed-width part of a date or time. toInt would accept a sign, so the first character
// must be a digit as well: "-5" fails as a month. The length is tested first, which keeps s[from]
// in range.
bool parseInt(QStringView s, int from, int len, int& out) {
    if (from + len > s.size()) return false;
    bool ok = false;
    out = s.mid(from, len).toInt(&ok);
    return ok && s[from].isDigit();
}

bool parseDate(QStringView s, double& out) {
    int y, m, d;
    if (s.size() == 10 && s[4] == QLatin1Char('-'))  // tolerated: yyyy-mm-dd
        return parseInt(s, 0, 4, y) && parseInt(s, 5, 2, m) && parseInt(s, 8, 2, d) &&
               dt::tryEncodeDate(y, m, d, out);
    // Other lengths are refused before any part is cut out. tryEncodeDate has the last word on
    // whether the day exists.
    return s.size() == 8 && parseInt(s, 0, 4, y) && parseInt(s, 4, 2, m) && parseInt(s, 6, 2, d) &&
           dt::tryEncodeDate(y, m, d, out);
}

// hh:nn:ss, optionally followed by milliseconds (three digits, or after a '.')
bool parseTime(QStringView s, double& out) {
    int h, n, sec, ms = 0;
    if (s.size() < 8 || s[2] != QLatin1Char(':') || s[5] != QLatin1Char(':')) return false;
    if (!parseInt(s, 0, 2, h) || !parseInt(s, 3, 2, n) || !parseInt(s, 6, 2, sec)) return false;
    QStringView rest = s.mid(8);
    if (rest.startsWith(QLatin1Char('.'))) rest = rest.mid(1);
    if (!rest.isEmpty()) {
        // The fraction is at most three digits, with or without the dot, and shorter ones are
        // scaled up: ".5" gives 5, then 50, then 500 milliseconds, while "045" stays 45.
        if (rest.size() > 3 || !parseInt(rest, 0, rest.size(), ms)) return false;
        for (qsizetype k = rest.size(); k < 3; ++k) ms *= 10;
    }
    return dt::tryEncodeTime(h, n, sec, ms, out);
}

// The reverse of valueText. Text that does not fit the field's type raises with the field's name,
// and nothing is replaced by Null or a default; an empty attribute of a number field is therefore
// an error, while for a text field it is an empty text.
Variant parseValue(const QString& text, const XmlField& xf) {
    const FieldType t = xf.field.type;
    auto bad = [&]() -> Variant {
        xmlError(QStringLiteral("'%1' is not a valid %2 value of field '%3'")
                     .arg(text, fieldTypeName(t), xf.field.name));
    };
    switch (t) {
        case FieldType::String:
        case FieldType::FixedChar:
        case FieldType::WideString:
            return Variant(text);
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::LargeInt: {
            bool ok = false;
            // Parsed at 64 bits for all integer types, so the narrower ranges can be tested before
            // the casts below: 40000 is refused for SmallInt and accepted for Integer.
            const qint64 v = text.trimmed().toLongLong(&ok);
            if (!ok) return bad();
            if (t == FieldType::SmallInt) {
                if (v < -32768 || v > 32767) return bad();
                return Variant::smallInt(std::int16_t(v));
            }
            if (t == FieldType::Integer) {
                if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
                    return bad();
                return Variant(int(v));
            }
            return Variant(v);
        }
        case FieldType::Float:
        case FieldType::Currency: {
            bool ok = false;
            const double d = text.trimmed().toDouble(&ok);
            if (!ok || !std::isfinite(d)) return bad();
            if (t == FieldType::Currency) {
                // Scaled by 10000 into a 64-bit integer, a Currency ends near 9.22e14; this bound
                // keeps the conversion from overflowing.
                if (std::fabs(d) > 9.2e14) return bad();
                return Variant::currency(d);
            }
            return Variant(d);
        }
        case FieldType::Date: {
            double d;
            return parseDate(text, d) ? Variant::date(d) : bad();
        }
        case FieldType::Time: {
            double d;
            return parseTime(text, d) ? Variant::date(d) : bad();
        }
        case FieldType::DateTime: {
            double d, tm = 0;
            // Without a 'T' the whole text is the date and the time stays 0, midnight.
            const qsizetype tpos = text.indexOf(QLatin1Char('T'));
            const QStringView datePart = tpos < 0 ? QStringView(text) : QStringView(text).left(tpos);
            if (!parseDate(datePart, d)) return bad();
            if (tpos >= 0 && !parseTime(QStringView(text).mid(tpos + 1), tm)) return bad();
            // In a date before day zero the time fraction counts away from zero, so it is
            // subtracted: day -2 with time 0.25 gives -2.25, where adding would give -1.75, a time
            // on another day.
            return Variant::date(d < 0 ? d - tm : d + tm);
        }
        case FieldType::Boolean: {
            const QString s = text.trimmed();
            if (s.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1"))
                return Variant(true);
            if (s.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0 || s == QLatin1String("0"))
                return Variant(false);
            return bad();
        }
        case FieldType::Memo:
        case FieldType::Blob: {
            // The abort option makes a foreign character an error instead of skipping it. A
            // character beyond Latin-1 turns into '?' in toLatin1, which is not in the base64
            // alphabet and so fails too.
            auto decoded =
                QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) return bad();
            const QByteArray& bytes = *decoded;
            if (t == FieldType::Blob) return Variant(bytes);
            if (xf.text == BlobText::Wide) {
                // Wide text takes two bytes per character, so an odd count means that the data is
                // damaged.
                if (bytes.size() % 2) return bad();
                QString s(bytes.size() / 2, Qt::Uninitialized);
                // The bytes are joined low byte first on any machine, so no swap is needed here:
                // 0x41 then 0x00 gives 0x0041.
                for (int i = 0; i < s.size(); ++i)
                    s[i] = QChar(char16_t(uchar(bytes[2 * i]) | (uchar(bytes[2 * i + 1]) << 8)));
                return Variant(s);
            }
            return Variant(fromCp1252(bytes));
        }
    }
    return bad();
}

QString readerError(const QXmlStreamReader& r) {
    return QStringLiteral("%1 (line %2, column %3)")
        .arg(r.errorString())
        .arg(r.lineNumber())
        .arg(r.columnNumber());
}

// Builds one XmlField from the current FIELD element and appends it to out. attrname is required
// because the rows refer to it.
void readField(QXmlStreamReader& r, QList<XmlField>& out) {
    const auto a = r.attributes();
    XmlField xf;
    xf.attrName = a.value(QLatin1String("attrname")).toString();
    xf.field.name = a.hasAttribute(QLatin1String("fieldname"))
                        ? a.value(QLatin1String("fieldname")).toString()
                        : xf.attrName;
    if (xf.attrName.isEmpty()) xmlError(QStringLiteral("a field without attrname"));
    const QString type = a.value(QLatin1String("fieldtype")).toString();
    const QString sub = a.value(QLatin1String("SUBTYPE")).toString();
    if (!mapFieldType(type, sub, xf.field.type, xf.text))
        xmlError(QStringLiteral("unknown field type '%1' of field '%2'").arg(type, xf.field.name));
    if (a.hasAttribute(QLatin1String("WIDTH"))) {
        bool ok = false;
        const qint64 width = a.value(QLatin1String("WIDTH")).toLongLong(&ok);
        // WIDTH is checked for all types but stored only for the text types; a wide field gets
        // half of it, 40 bytes becoming 20 characters. Other fields keep size 0.
        if (!ok || width < 0 || width > kMaxWidth)
            xmlError(QStringLiteral("width '%1' of field '%2'")
                         .arg(a.value(QLatin1String("WIDTH")).toString(), xf.field.name));
        if (xf.field.type == FieldType::String || xf.field.type == FieldType::FixedChar)
            xf.field.size = int(width);
        else if (xf.field.type == FieldType::WideString)
            xf.field.size = int(width / 2);
    }
    // Only "true", in any case, sets the flag; a missing attribute or another text leaves it
    // false.
    auto flag = [&](const char* name) {
        return a.value(QLatin1String(name)).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    };
    xf.field.required = flag("required");
    xf.field.readOnly = flag("readonly");
    // Rows are matched by attrname, so a second field with the same one could not be told apart.
    // The comparison respects case, as XML names do.
    for (const auto& other : out)
        if (other.attrName == xf.attrName) xmlError(QStringLiteral("field '%1' twice").arg(xf.attrName));
    out.push_back(xf);
}

// One walk over the tokens that reacts to start elements by name and ignores those it does not
// know, such as METADATA and PARAMS. Fields are gathered in a list of XmlField first, as
// parseValue needs the text encoding that a PacketField does not hold.
Packet parse(QXmlStreamReader& r) {
    Packet p;
    QList<XmlField> fields;
    QHash<QString, int> byAttr;
    bool sawPacket = false, sawFields = false, inRows = false;
    bool anyState = false;
    while (!r.atEnd()) {
        const auto token = r.readNext();
        if (token != QXmlStreamReader::StartElement) {
            // Clearing the flag here means that a ROW element outside ROWDATA is ignored.
            if (token == QXmlStreamReader::EndElement && r.name() == QLatin1String("ROWDATA")) inRows = false;
            continue;
        }
        const auto name = r.name();
        if (!sawPacket) {
            if (name != QLatin1String("DATAPACKET"))
                xmlError(QStringLiteral("the document is not a DATAPACKET"));
            sawPacket = true;
        } else if (name == QLatin1String("FIELDS")) {
            sawFields = true;
        } else if (name == QLatin1String("FIELD")) {
            readField(r, fields);
            if (fields.last().field.type == FieldType::Blob &&
                r.attributes().value(QLatin1String("fieldtype")) == QLatin1String("nested"))
                xmlError(QStringLiteral("nested datasets are not supported"));
        } else if (name == QLatin1String("ROWDATA")) {
            // The fields must all be known at this point: the attribute lookup and the packet's
            // own field list are filled from them now.
            inRows = true;
            for (int i = 0; i < fields.size(); ++i) byAttr.insert(fields[i].attrName, i);
            for (const auto& xf : fields) p.fields.push_back(xf.field);
        } else if (name == QLatin1String("ROW") && inRows) {
            const auto attrs = r.attributes();
            RowStatus status = RowStatus::Unmodified;
            // RowState gets its own loop because attributes may come in any order, and the status
            // decides what absent values mean before the row is created.
            for (const auto& a : attrs) {
                if (a.name() == QLatin1String("RowState")) {
                    bool ok = false;
                    const int st = a.value().toInt(&ok);
                    if (!ok) xmlError(QStringLiteral("RowState '%1'").arg(a.value().toString()));
                    status = rowStatusOf(st);
                    anyState = anyState || status != RowStatus::Unmodified;
                }
            }
            // A Modified row lists only the changed values, so an absent one is Unassigned,
            // "unchanged"; in other rows it is Null.
            const Variant absent = status == RowStatus::Modified ? Variant() : Variant::null();
            VariantArray row(fields.size(), absent);
            for (const auto& a : attrs) {
                const auto it = byAttr.constFind(a.name().toString());
                if (it == byAttr.constEnd()) continue;  // RowState and attributes of other tools
                row[*it] = parseValue(a.value().toString(), fields[*it]);
            }
            p.rows.push_back(std::move(row));
            // Pushed for every row, even in plain data, so that the statuses line up with the rows
            // when a later row turns out to have one.
            p.rowStatus.push_back(status);
        }
    }
    // atEnd() is also true after a parse error, so a document cut short reaches this line. Testing
    // it first reports the parser's message and position ahead of a missing element.
    if (r.hasError()) xmlError(readerError(r));
    if (!sawPacket) xmlError(QStringLiteral("empty document"));
    if (!sawFields) xmlError(QStringLiteral("no FIELDS"));
    // A document without ROWDATA still yields its fields, with no rows.
    if (p.fields.isEmpty() && !fields.isEmpty())
        for (const auto& xf : fields) p.fields.push_back(xf.field);
    // An empty status list is what marks plain data. If no row had a state, the collected list
    // goes, or isDelta() would be true.
    if (!anyState) p.rowStatus.clear();
    return p;
}

}  // namespace

Packet packetFromXml(const QString& xml) {
    // Catches blank text before the parser does, so that the message is plain.
    if (xml.trimmed().isEmpty()) xmlError(QStringLiteral("empty document"));
    QXmlStreamReader r(xml);
    return parse(r);
}

Packet packetFromXmlBytes(const QByteArray& bytes) {
    // files of the original are UTF-8 or, from older versions, the Windows code page
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QByteArray body = bytes;
    // The byte order mark is removed before either decoding, so that neither leaves it as a
    // character ahead of the document.
    if (body.startsWith("\xEF\xBB\xBF")) body.remove(0, 3);
    // The decoding happens in the conversion to QString, so hasError() means something only after
    // this line.
    QString text = utf8.decode(body);
    // One invalid UTF-8 sequence makes the whole body be read again as Windows-1252, not only the
    // bad part. The parser receives decoded text, so an encoding named in the XML declaration has
    // no influence.
    if (utf8.hasError()) text = fromCp1252(body);
    return packetFromXml(text);
}

// Works in two steps: first an attribute name and a Memo encoding are settled for each field, then
// the fields and rows are written with them. The encoding needs all rows of a column, which is why
// it cannot be chosen while writing.
QString packetToXml(const Packet& packet) {
    QList<XmlField> fields;
    QSet<QString> used;
    for (int i = 0; i < packet.fields.size(); ++i) {
        XmlField xf;
        xf.field = packet.fields[i];
        xf.attrName = xf.field.name;
        // A name that is no XML name or is already taken gets a substitute, and the original then
        // travels in the fieldname attribute.
        if (!isXmlName(xf.attrName) || used.contains(xf.attrName)) {
            QString safe;
            for (QChar c : xf.field.name)
                safe += (c.isLetterOrNumber() || c == QLatin1Char('_')) ? c : QLatin1Char('_');
            // "Unit Price" has become "Unit_Price" and passes; "2nd" needs the underscore and
            // becomes "_2nd". If the result is taken, the field's index is appended until it is
            // free: a second "A" at index 3 becomes "A3".
            if (safe.isEmpty() || !isXmlName(safe)) safe.prepend(QLatin1Char('_'));
            while (used.contains(safe)) safe += QString::number(i);
            xf.attrName = safe;
        }
        used.insert(xf.attrName);
        // SUBTYPE is written once for the column, ahead of the rows, so a single text without a
        // Windows-1252 form makes the whole column Wide.
        if (xf.field.type == FieldType::Memo) {
            xf.text = BlobText::Ansi;
            QByteArray scratch;
            for (const auto& row : packet.rows)
                if (i < row.size() && row[i].isString() && !toCp1252(row[i].toString(), scratch))
                    xf.text = BlobText::Wide;
        }
        fields.push_back(xf);
    }
    QString out;
    // Only an estimate to save reallocations: 10 rows of 5 fields reserve 256 + 600 = 856
    // characters.
    out.reserve(256 + packet.rows.size() * packet.fields.size() * 12);
    // The declaration names no encoding, which XML takes as UTF-8, and that is what
    // packetToXmlBytes produces.
    out += QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?>  ");
    QXmlStreamWriter w(&out);
    w.writeStartElement(QStringLiteral("DATAPACKET"));
    w.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    w.writeStartElement(QStringLiteral("METADATA"));
    w.writeStartElement(QStringLiteral("FIELDS"));
    for (const auto& xf : fields) {
        w.writeEmptyElement(QStringLiteral("FIELD"));
        writeFieldAttributes(w, xf);
    }
    w.writeEndElement();
    w.writeEmptyElement(QStringLiteral("PARAMS"));
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("ROWDATA"));
    for (int r = 0; r < packet.rows.size(); ++r) {
        const VariantArray& row = packet.rows[r];
        w.writeEmptyElement(QStringLiteral("ROW"));
        // parse reads a row without RowState as Unmodified, so that state need not be written.
        if (packet.isDelta() && r < packet.rowStatus.size() && packet.rowStatus[r] != RowStatus::Unmodified)
            w.writeAttribute(QStringLiteral("RowState"), QString::number(rowStateOf(packet.rowStatus[r])));
        // The bound on row.size() lets a row shorter than the field list pass; its missing values
        // are simply not written.
        for (int c = 0; c < fields.size() && c < row.size(); ++c) {
            if (row[c].isEmptyOrNull()) continue;  // an absent attribute is Null
            w.writeAttribute(fields[c].attrName, valueText(row[c], fields[c]));
        }
    }
    w.writeEndElement();
    w.writeEndElement();
    return out;
}

// No byte order mark is added; packetFromXmlBytes accepts the bytes with or without one.
QByteArray packetToXmlBytes(const Packet& packet) {
    return packetToXml(packet).toUtf8();
}

}  // namespace veltra::data
