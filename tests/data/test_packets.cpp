/*
 * Checks that tables and single values survive being written as XML or CBOR and read back, and
 * that damaged input ends in an Error with a known message. The packet tests send a Packet through
 * a writer and its reader and compare the two sides with expectSame; others go through a
 * ClientDataSet, so that its change log and its files are covered too. Because a round trip can't
 * notice a writer and a reader that share a mistake, further tests pin the written text or bytes
 * and read input built by hand. The error tests walk a table of broken inputs, each with the
 * message or the start of the message it must give. No test needs another to run first.
 */
#include "dataset_fixture.h"
#include "platform/cbor/variant_cbor.h"
#include "platform/data/packet_cbor.h"
#include "platform/data/packet_xml.h"
#include "platform/error.h"
#include "support/testenv.h"

#include <gtest/gtest.h>
#include <QCborArray>
#include <QCborMap>
#include <QCborStreamWriter>
#include <QCborValue>
#include <QFile>

using namespace veltra;
using namespace veltra::cbor;
using namespace veltra::data;
using namespace veltra::data::test;

namespace {

// One field of every type, with a row of values, a row of Nulls and a row of empty texts.
Packet everyType() {
    Packet p;
    // After name and type come size, required and readOnly. S is the required field and WS the
    // read-only one, so both flags are carried once as true and otherwise as false.
    p.fields = {
        {"S", FieldType::String, 20, true, false},
        {"FC", FieldType::FixedChar, 3, false, false},
        {"WS", FieldType::WideString, 10, false, true},
        {"SI", FieldType::SmallInt},
        {"I", FieldType::Integer},
        {"LI", FieldType::LargeInt},
        {"F", FieldType::Float},
        {"C", FieldType::Currency},
        {"D", FieldType::Date},
        {"T", FieldType::Time},
        {"DT", FieldType::DateTime},
        {"B", FieldType::Boolean},
        {"M", FieldType::Memo},
        {"BL", FieldType::Blob},
    };
    // Values that a careless conversion would change. 9007199254740993 is 2^53 + 1, which a double
    // rounds to ...992; 0.1 + 0.2 needs 17 significant digits; the scaled currency counts
    // ten-thousandths, so it is -12345.6789. The quotes, angle brackets and ampersand need
    // escaping in XML. The smallest int is spelled as a subtraction because 2147483648 alone
    // doesn't fit an int. The blob gives its length since it starts with a zero byte, and 8 also
    // takes in the literal's closing zero.
    p.rows.push_back({"Añoño \"<&>\"", "ABC", "日本語", Variant::smallInt(-7), -2147483647 - 1,
                      qint64(9007199254740993LL), 0.1 + 0.2, Variant::currencyScaled(-123456789),
                      Variant::date(dt::encodeDate(1999, 12, 31)),
                      Variant::date(dt::encodeTime(23, 59, 58, 999)),
                      Variant::date(dt::encodeDateTime(2024, 2, 29, 8, 5, 3, 7)), true,
                      "línea 1\r\nlínea 2\ttab", QByteArray("\x00\x01\xFF bin", 8)});
    // This makes the required field S Null as well: a packet has to carry such a row unchanged.
    VariantArray nulls(p.fields.size(), Variant::null());
    p.rows.push_back(nulls);
    // Zero, false and midnight are values, not Nulls, and must come back as such. Day zero of the
    // date scale is 1899-12-30, so the two dates of 1899-12-29 lie on its negative side.
    p.rows.push_back({"", "", "", Variant::smallInt(0), 0, qint64(0), 0.0, Variant::currency(0),
                      Variant::date(dt::encodeDate(1899, 12, 29)), Variant::date(0),
                      Variant::date(dt::encodeDateTime(1899, 12, 29, 6, 0, 0)), false, "", QByteArray()});
    return p;
}

// The first argument is the expected packet, and how names the route in every failure message. The
// two ASSERTs protect the indexing below; they leave only this function, so the calling test goes
// on with its next comparison.
void expectSame(const Packet& a, const Packet& b, const char* how) {
    ASSERT_EQ(a.fields.size(), b.fields.size()) << how;
    for (int i = 0; i < a.fields.size(); ++i) {
        EXPECT_EQ(a.fields[i].name, b.fields[i].name) << how;
        EXPECT_EQ(a.fields[i].type, b.fields[i].type) << how << " " << a.fields[i].name.toStdString();
        EXPECT_EQ(a.fields[i].size, b.fields[i].size) << how << " " << a.fields[i].name.toStdString();
        EXPECT_EQ(a.fields[i].required, b.fields[i].required) << how;
        EXPECT_EQ(a.fields[i].readOnly, b.fields[i].readOnly) << how;
    }
    ASSERT_EQ(a.rows.size(), b.rows.size()) << how;
    EXPECT_EQ(a.rowStatus, b.rowStatus) << how;
    // Indexes each row by the field count, so every row must hold one value per field. The values
    // are compared with identical and not by their texts, as 5 and "5" would print alike.
    for (int r = 0; r < a.rows.size(); ++r)
        for (int c = 0; c < a.fields.size(); ++c)
            EXPECT_TRUE(a.rows[r][c].identical(b.rows[r][c]))
                << how << " row " << r << " field " << a.fields[c].name.toStdString() << ": "
                << (a.rows[r][c].isEmptyOrNull() ? "<null>" : a.rows[r][c].toString().toStdString()) << " vs "
                << (b.rows[r][c].isEmptyOrNull() ? "<null>" : b.rows[r][c].toString().toStdString());
}

}  // namespace

TEST(Packets, EveryTypeRoundTripsInBothForms) {
    const Packet p = everyType();
    // XML is tried as text and as bytes, because only the bytes also pass through a character
    // encoding.
    expectSame(p, packetFromXml(packetToXml(p)), "xml");
    expectSame(p, packetFromXmlBytes(packetToXmlBytes(p)), "xml bytes");
    expectSame(p, decodePacket(encodePacket(p)), "cbor");
}

TEST(Packets, DatasetRoundTripsItsChangeLog) {
    EmployeeFixture fx;
    // The dataset stands on its first row after opening, so this edit changes employee 3.
    fx.cds.Edit();
    fx.cds.FieldByName("NOM_EMPL").setAsString("Nuevo");
    fx.cds.Post();
    // The last row is employee 4, the only one called Zapata, which is why that name is gone from
    // the lists below.
    fx.cds.Last();
    fx.cds.Delete();
    // Only the key is filled in, so the new row's name stays Null and shows as the second "<null>"
    // below; the first belongs to employee 5.
    fx.cds.Append();
    fx.cds.FieldByName("COD_EMPL").setAsInteger(9);
    fx.cds.Post();
    // Each route fills a fresh dataset without a provider, so whatever the copy knows about the
    // changes must have come with the data.
    for (const char* how : {"xml", "cbor", "data", "records"}) {
        ClientDataSet copy;
        if (QByteArray(how) == "xml")
            copy.setXMLData(fx.cds.XMLData());
        else if (QByteArray(how) == "cbor")
            copy.setData(decodePacket(encodePacket(fx.cds.Data())));
        else if (QByteArray(how) == "data")
            copy.setData(fx.cds.Data());
        else
            copy.setDataFrom(fx.cds);
        // One edit, one deletion and one insertion.
        EXPECT_EQ(copy.ChangeCount(), 3) << how;
        EXPECT_EQ(column(copy, "NOM_EMPL"), QStringList({"Nuevo", "Álvarez", "pérez", "<null>", "<null>"}))
            << how;
        // Compares the row statuses too, so a change that arrives as another kind of change fails
        // here.
        expectSame(fx.cds.Delta(), copy.Delta(), how);
        // Has to come after the checks on the changes, since it undoes them. The list 3, 1, 2, 5,
        // 4 returns only if the copy also received the deleted row and its place.
        copy.CancelUpdates();
        EXPECT_EQ(column(copy, "COD_EMPL"), QStringList({"3", "1", "2", "5", "4"})) << how;
    }
}

TEST(Packets, OriginalPlatformXmlLoads) {
    // written the way the original platform's client datasets save a table
    const QByteArray xml =
        "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"Fecha\" fieldtype=\"dateTime\"/>"
        "<FIELD attrname=\"Tipo\" fieldtype=\"string\" WIDTH=\"25\"/>"
        "<FIELD attrname=\"Mensaje\" fieldtype=\"string\" WIDTH=\"4000\"/>"
        "<FIELD attrname=\"Nota\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\" WIDTH=\"8\"/>"
        "<FIELD attrname=\"Valor\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
        "<FIELD attrname=\"Cant\" fieldtype=\"i4\" required=\"true\"/>"
        "</FIELDS><PARAMS DEFAULT_ORDER=\"1\" LCID=\"3082\"/></METADATA><ROWDATA>"
        "<ROW Fecha=\"20240131T10:20:30500\" Tipo=\"ERROR\" Mensaje=\"Empleado sin contrato: "
        "Muñoz&#13;&#10;revisar\" "
        "Nota=\"QWNjafNuIHBlbmRpZW50ZQ==\" Valor=\"1234.5\" Cant=\"3\"/>"
        "<ROW Fecha=\"19991231T00:00:00000\" Tipo=\"WARNING\" Cant=\"0\"/>"
        "</ROWDATA></DATAPACKET>";
    const QString file = veltra::test::tempDir() + "/errores.xml";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml);
    // Closing flushes QFile's buffer; without it the load below could find an incomplete file.
    f.close();

    ClientDataSet cds;
    cds.LoadFromFile(file);
    ASSERT_EQ(cds.RecordCount(), 2);
    EXPECT_EQ(cds.FieldByName("Fecha").DataType(), FieldType::DateTime);
    // The milliseconds follow the seconds without a separator: 30500 is 30 s and 500 ms.
    EXPECT_EQ(cds.FieldByName("Fecha").AsDateTime(), dt::encodeDateTime(2024, 1, 31, 10, 20, 30, 500));
    EXPECT_EQ(cds.FieldByName("Tipo").Size(), 25);
    // The line break is written as character references because an XML parser turns a literal one
    // inside an attribute into a space.
    EXPECT_EQ(cds.FieldByName("Mensaje").AsString(), "Empleado sin contrato: Muñoz\r\nrevisar");
    EXPECT_EQ(cds.FieldByName("Nota").DataType(), FieldType::Memo);
    EXPECT_EQ(cds.FieldByName("Nota").AsString(), "Acción pendiente");  // Windows code page bytes
    EXPECT_EQ(cds.FieldByName("Valor").DataType(), FieldType::Currency);
    // Currency is held in ten-thousandths: 1234.5 * 10000 = 12345000.
    EXPECT_EQ(cds.FieldByName("Valor").Value().currencyScaled(), 12345000);
    EXPECT_TRUE(cds.FieldByName("Cant").Required());
    cds.Next();
    // The second row leaves out these attributes, and a missing attribute is how the format says
    // Null.
    EXPECT_TRUE(cds.FieldByName("Mensaje").IsNull());
    EXPECT_TRUE(cds.FieldByName("Nota").IsNull());

    // what the engine writes loads back identically, through a file too
    const QString again = veltra::test::tempDir() + "/errores2.xml";
    cds.SaveToFile(again);
    ClientDataSet back;
    back.LoadFromFile(again);
    expectSame(cds.Data(), back.Data(), "saved xml");
    const QString cbor = veltra::test::tempDir() + "/errores.cds";
    cds.SaveToFile(cbor);
    // Loads into the dataset already used for the XML file, so the second load must replace fields
    // and rows rather than add to them.
    back.LoadFromFile(cbor);
    expectSame(cds.Data(), back.Data(), "saved cbor");
}

TEST(Packets, XmlWritesTheOriginalFormats) {
    Packet p;
    p.fields = {{"D", FieldType::Date}, {"DT", FieldType::DateTime},     {"B", FieldType::Boolean},
                {"M", FieldType::Memo}, {"W", FieldType::WideString, 5}, {"N", FieldType::Integer}};
    p.rows = {{Variant::date(dt::encodeDate(2024, 3, 5)),
               Variant::date(dt::encodeDateTime(2024, 3, 5, 7, 8, 9, 10)), true, "é", "x", Variant::null()}};
    const QString xml = packetToXml(p);
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\">"))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains("<FIELD attrname=\"M\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"))
        << xml.toStdString();
    // The width of a wide text counts bytes, two per character: size 5 gives 10.
    EXPECT_TRUE(xml.contains("<FIELD attrname=\"W\" fieldtype=\"string.uni\" WIDTH=\"10\"/>"))
        << xml.toStdString();
    // N is Null and so has no attribute. The 10 ms are padded to 010, as without a separator the
    // digits would be ambiguous. The memo is base64 of the single code page byte for é; UTF-8
    // would take two bytes and give another text.
    EXPECT_TRUE(
        xml.contains("<ROW D=\"20240305\" DT=\"20240305T07:08:09010\" B=\"TRUE\" M=\"6Q==\" W=\"x\"/>"))
        << xml.toStdString();
}

TEST(Packets, BadXmlGivesClearErrors) {
    // The message is compared in full, so a change of wording in the reader has to be repeated
    // here. The bad date has the right eight digits but month 13 and day 41, which shows that the
    // ranges are checked and not just the form.
    struct Case {
        const char* name;
        const char* xml;
        const char* message;
    } cases[] = {
        {"not a packet", "<A/>", "Invalid XML data packet: the document is not a DATAPACKET"},
        {"unknown type",
         "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"X\" "
         "fieldtype=\"nested\"/></FIELDS></METADATA></DATAPACKET>",
         "Invalid XML data packet: unknown field type 'nested' of field 'X'"},
        {"nonsense width",
         "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"X\" fieldtype=\"string\" "
         "WIDTH=\"-5\"/></FIELDS></METADATA></DATAPACKET>",
         "Invalid XML data packet: width '-5' of field 'X'"},
        {"wrong value",
         "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"X\" "
         "fieldtype=\"i4\"/></FIELDS></METADATA><ROWDATA><ROW X=\"uno\"/></ROWDATA></DATAPACKET>",
         "Invalid XML data packet: 'uno' is not a valid Integer value of field 'X'"},
        {"bad date",
         "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"X\" "
         "fieldtype=\"date\"/></FIELDS></METADATA><ROWDATA><ROW X=\"20241341\"/></ROWDATA></DATAPACKET>",
         "Invalid XML data packet: '20241341' is not a valid Date value of field 'X'"},
        {"no fields", "<DATAPACKET/>", "Invalid XML data packet: no FIELDS"},
        {"empty", "", "Invalid XML data packet: empty document"},
    };
    for (const auto& c : cases) {
        try {
            packetFromXml(c.xml);
            // Reached only when nothing was thrown. An exception that isn't an Error passes the
            // catch and fails the test as well.
            ADD_FAILURE() << c.name;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), c.message) << c.name;
        }
    }
    // a truncated packet names where it stopped
    const QString whole = packetToXml(employeePacket());
    try {
        packetFromXml(whole.left(whole.size() / 2));
        ADD_FAILURE();
    } catch (const Error& e) {
        // Only the prefix is compared, since the rest depends on where the cut falls.
        EXPECT_TRUE(e.message().startsWith("Invalid XML data packet: ")) << e.message().toStdString();
    }
}

TEST(Packets, CborPacketHasTheWireShape) {
    Packet p;
    p.fields = {{"COD", FieldType::Integer, 0, true, false}};
    p.rows = {{7}};
    const QByteArray bytes = encodePacket(p);
    // Read with Qt's own CBOR class instead of decodePacket, so a mistake shared by the engine's
    // writer and reader would still show.
    const QCborValue v = QCborValue::fromCbor(bytes);
    EXPECT_EQ(v.toMap().value("fields").toArray().at(0).toMap().value("name").toString(), "COD");
    EXPECT_EQ(v.toMap().value("fields").toArray().at(0).toMap().value("type").toString(), "Integer");
    EXPECT_TRUE(v.toMap().value("fields").toArray().at(0).toMap().value("required").toBool());
    EXPECT_EQ(v.toMap().value("rows").toArray().at(0).toArray().at(0).toInteger(), 7);
    // A packet without row statuses leaves the key out altogether instead of writing an empty
    // array.
    EXPECT_FALSE(v.toMap().contains(QStringLiteral("status")));
    // Statuses run parallel to the rows, one for each, and are written by name.
    p.rowStatus = {RowStatus::Inserted};
    EXPECT_EQ(QCborValue::fromCbor(encodePacket(p)).toMap().value("status").toArray().at(0).toString(),
              "Inserted");
}

TEST(Packets, BadCborGivesClearErrorsWithoutCrashing) {
    // Writes a packet by hand, for shapes encodePacket wouldn't give. The counts passed to
    // startMap and startArray go into the bytes, so they must match what is appended: startMap(2)
    // takes two keys with their values.
    auto build = [](const std::function<void(QCborStreamWriter&)>& f) {
        QByteArray out;
        QCborStreamWriter w(&out);
        f(w);
        return out;
    };
    const QByteArray good = encodePacket(employeePacket());
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* start;
    } cases[] = {
        {"truncated", good.left(good.size() - 3), "Invalid"},
        {"not a map", encodeVariant(VariantArray{1, 2}), "Invalid data packet: a packet map expected"},
        {"unknown type", build([](QCborStreamWriter& w) {
             w.startMap(2);
             w.append("fields");
             w.startArray(1);
             w.startMap(2);
             w.append("name");
             w.append("X");
             w.append("type");
             w.append("Decimal");
             w.endMap();
             w.endArray();
             w.append("rows");
             w.startArray(0);
             w.endArray();
             w.endMap();
         }),
         "Invalid data packet: unknown field type 'Decimal'"},
        {"wrong value type", build([](QCborStreamWriter& w) {
             // The field has only a name and a type, and reading still gets as far as the row; the
             // other field keys are optional. The text isn't converted to the field's type but
             // refused.
             w.startMap(2);
             w.append("fields");
             w.startArray(1);
             w.startMap(2);
             w.append("name");
             w.append("X");
             w.append("type");
             w.append("Integer");
             w.endMap();
             w.endArray();
             w.append("rows");
             w.startArray(1);
             w.startArray(1);
             w.append("siete");
             w.endArray();
             w.endArray();
             w.endMap();
         }),
         "Invalid data packet: a UnicodeString value in a Integer field"},
        {"short row", build([](QCborStreamWriter& w) {
             // The message counts rows from 1, so the first row is "row 1".
             w.startMap(2);
             w.append("fields");
             w.startArray(1);
             w.startMap(2);
             w.append("name");
             w.append("X");
             w.append("type");
             w.append("Integer");
             w.endMap();
             w.endArray();
             w.append("rows");
             w.startArray(1);
             w.startArray(0);
             w.endArray();
             w.endArray();
             w.endMap();
         }),
         "Invalid data packet: row 1 has 0 values for 1 fields"},
        {"huge declared text", QByteArray::fromHex("a1666669656c64739f7bffffffffffff"), "Invalid"},
        {"huge declared array", QByteArray::fromHex("a1646669656c64739bffffffffffffff"), "Invalid"},
        {"nonsense size", build([](QCborStreamWriter& w) {
             w.startMap(2);
             w.append("fields");
             w.startArray(1);
             w.startMap(3);
             w.append("name");
             w.append("X");
             w.append("type");
             w.append("String");
             w.append("size");
             w.append(qint64(-1));
             w.endMap();
             w.endArray();
             w.append("rows");
             w.startArray(0);
             w.endArray();
             w.endMap();
         }),
         "Invalid data packet: field size -1"},
        {"empty", QByteArray(), "Invalid"},
    };
    for (const auto& c : cases) {
        try {
            decodePacket(c.bytes);
            ADD_FAILURE() << c.name;
        } catch (const Error& e) {
            // Compares the beginning only; entries with just "Invalid" leave the reader free to
            // describe the damage.
            EXPECT_TRUE(e.message().startsWith(c.start)) << c.name << ": " << e.message().toStdString();
        }
    }
}

TEST(VariantCbor, MapsEveryKind) {
    // The in and out columns differ where CBOR has no matching kind: a small int and an int64 that
    // fits 32 bits return as Integer, a currency as a double. An integral double stays a float on
    // the wire, or 2.0 would return as an integer. A date becomes seconds since 1970 under tag 1:
    // 25569 is 1970-01-01, so 25569.5 gives half a day, 43200.0. Negative integers are stored as
    // -1 - n, so -2 has n = 1 and becomes 21.
    struct Case {
        const char* name;
        Variant in;
        const char* hex;
        Variant out;
    } cases[] = {
        {"unassigned", Variant(), "f7", Variant()},
        {"null", Variant::null(), "f6", Variant::null()},
        {"true", true, "f5", true},
        {"small int", Variant::smallInt(-2), "21", -2},
        {"integer", 100000, "1a000186a0", 100000},
        {"int64 that fits 32 bits", qint64(5), "05", 5},
        {"int64", qint64(1) << 40, "1b0000010000000000", qint64(1) << 40},
        {"most negative int32", -2147483647 - 1, "3a7fffffff", -2147483647 - 1},
        {"double, integral", 2.0, "fb4000000000000000", 2.0},
        {"currency as float", Variant::currency(1.5), "fb3ff8000000000000", 1.5},
        {"date as tag 1", Variant::date(25569.5), "c1fb40e5180000000000", Variant::date(25569.5)},
        {"text", "ñ", "62c3b1", "ñ"},
        {"empty text", "", "60", ""},
        {"bytes", QByteArray("\x01\x02", 2), "420102", QByteArray("\x01\x02", 2)},
        {"array", VariantArray{1, "a", Variant::null()}, "830161 61f6",
         VariantArray{1, "a", Variant::null()}},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = encodeVariant(c.in);
        // Spaces in the expected hex are there for reading only and are removed first.
        EXPECT_EQ(bytes.toHex(), QByteArray(c.hex).replace(" ", "")) << c.name;
        EXPECT_TRUE(decodeVariant(bytes).identical(c.out)) << c.name;
    }
}

TEST(VariantCbor, ReadsRfc3339DatesAndRejectsBadInput) {
    // tag 0, as QCborValue writes dates
    const Variant d =
        decodeVariant(QCborValue(QDateTime(QDate(2024, 1, 31), QTime(10, 0), Qt::UTC)).toCbor());
    // The UTC time is taken as it stands, with no shift to local time, so the result is the same
    // in every time zone.
    EXPECT_TRUE(d.identical(Variant::date(dt::encodeDateTime(2024, 1, 31, 10, 0, 0))));
    QByteArray deep;
    // 0x81 opens an array of one element, so this is 200 arrays inside each other around the
    // number 1. It is well-formed CBOR, which means only a limit on depth can refuse it.
    for (int i = 0; i < 200; ++i) deep += char(0x81);
    deep += char(0x01);
    // Some entries are well-formed but not acceptable as a value: a0 is an empty map, and 0101
    // holds a second item after a complete one. 1b with eight ff bytes is 2^64 - 1, above the
    // int64 range. The long text declares 4294967295 bytes and brings one, so the declared length
    // must be held against the input that is left.
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"nesting too deep", deep},
        {"map as a value", QByteArray::fromHex("a0")},
        {"truncated text", QByteArray::fromHex("6561")},
        {"text longer than the input", QByteArray::fromHex("7b00000000ffffffff61")},
        {"integer beyond int64", QByteArray::fromHex("1bffffffffffffffff")},
        {"trailing bytes", QByteArray::fromHex("0101")},
        {"bad date text", QByteArray::fromHex("c0636e6f")},
    };
    for (const auto& c : cases) {
        try {
            decodeVariant(c.bytes);
            ADD_FAILURE() << c.name;
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().startsWith("Invalid CBOR data: "))
                << c.name << ": " << e.message().toStdString();
        }
    }
}
