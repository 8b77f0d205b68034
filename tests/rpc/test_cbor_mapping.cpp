// The mapping of variants to CBOR is the wire's contract: pinned here byte for byte.
#include "platform/cbor/variant_cbor.h"
#include "platform/datetime.h"
#include "platform/rpc/wire_message.h"

#include <gtest/gtest.h>

using namespace veltra;

namespace {

QByteArray hex(const char* h) {
    return QByteArray::fromHex(h);
}

// One value and its CBOR bytes in hex. The first test uses a case in both directions, the second
// only for reading.
struct MappingCase {
    const char* name;
    Variant value;
    const char* cbor;
};

}  // namespace

// The integers show CBOR's shortest forms. Values up to 23 sit in the first byte, so 7 is 07 while
// 24 needs a byte more, 1818. A negative n is stored as -1 - n: -1 becomes 20, and the smallest
// 32-bit integer becomes 3a7fffffff. Text lengths count UTF-8 bytes, so "ñ" is 62c3b1. A date is
// tag 1 over seconds since 1970 as a double: 2 January is 86400.
TEST(CborMapping, everyVariantKindEncodesToTheContractBytes) {
    const MappingCase cases[] = {
        {"Unassigned", Variant(), "f7"},
        {"Null", Variant::null(), "f6"},
        {"True", Variant(true), "f5"},
        {"False", Variant(false), "f4"},
        {"SmallInt", Variant::smallInt(7), "07"},
        {"Integer 24", Variant(24), "1818"},
        {"Integer 1000", Variant(1000), "1903e8"},
        {"Integer -1", Variant(-1), "20"},
        {"Integer max", Variant(2147483647), "1a7fffffff"},
        {"Integer min", Variant(-2147483647 - 1), "3a7fffffff"},
        {"Int64", Variant(std::int64_t(5000000000LL)), "1b000000012a05f200"},
        {"Double", Variant(1.5), "fb3ff8000000000000"},
        {"Double integral", Variant(2.0), "fb4000000000000000"},
        {"Currency", Variant::currency(12.34), "fb4028ae147ae147ae"},
        {"Date", Variant::date(dt::encodeDate(1970, 1, 2)), "c1fb40f5180000000000"},
        {"String", Variant(QStringLiteral("ñ")), "62c3b1"},
        {"Empty string", Variant(QString()), "60"},
        {"ByteArray", Variant(QByteArray("\x01\x02", 2)), "420102"},
        {"Array", Variant(VariantArray{1, QStringLiteral("a")}), "82016161"},
        {"Empty array", Variant(VariantArray{}), "80"},
        {"Nested array", Variant(VariantArray{VariantArray{Variant::null()}}), "8181f6"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cbor::encodeVariant(c.value).toHex(), QByteArray(c.cbor)) << c.name;
        // Decodes the pinned bytes, not the encoder's output, so an error made alike in both
        // directions cannot cancel itself out.
        const Variant back = cbor::decodeVariant(hex(c.cbor));
        // Currency and SmallInt come back as the wire's kinds: Double and Integer
        const Variant expected = c.value.type() == VarType::Currency   ? Variant(c.value.toDouble())
                                 : c.value.type() == VarType::SmallInt ? Variant(c.value.toInt())
                                                                       : c.value;
        EXPECT_TRUE(back.identical(expected)) << c.name << ": " << back.typeName().toStdString();
    }
}

// Forms that other writers may send for the same values. 1a80000000 is 2147483648, one above the
// largest 32-bit integer, so it becomes Int64; 3a80000000 is -2147483649, one below the smallest.
// The text date spells 1970-01-02T00:00:00Z, and 0x15180 is the same day as 86400 whole seconds. A
// U+FFFD really present in the text must be accepted, not taken for a decoding failure.
TEST(CborMapping, readersAcceptTheOtherForms) {
    const MappingCase cases[] = {
        {"integer over 32 bits is Int64", Variant(std::int64_t(2147483648LL)), "1a80000000"},
        {"small negative Int64", Variant(std::int64_t(-2147483649LL)), "3a80000000"},
        {"half float", Variant(1.0), "f93c00"},
        {"single float", Variant(1.5), "fa3fc00000"},
        {"date as RFC 3339 text (tag 0)", Variant::date(dt::encodeDate(1970, 1, 2)),
         "c074313937302d30312d30325430303a30303a30305a"},
        {"date with integer seconds", Variant::date(dt::encodeDate(1970, 1, 2)), "c11a00015180"},
        {"indefinite array", Variant(VariantArray{1, 2}), "9f0102ff"},
        {"chunked text", Variant(QStringLiteral("ab")), "7f61616162ff"},
        {"a replacement character of its own", Variant(QString(QChar::ReplacementCharacter)), "63efbfbd"},
    };
    for (const auto& c : cases) {
        const Variant back = cbor::decodeVariant(hex(c.cbor));
        EXPECT_TRUE(back.identical(c.value)) << c.name << ": " << back.typeName().toStdString();
    }
}

TEST(CborMapping, requestAndResponseMaps) {
    // The request is a map of two entries: "m" with the method's name and "a" with the arguments.
    // The unassigned argument still travels, as f7, so that the positions of the others hold.
    rpc::Request req;
    req.method = QStringLiteral("Echo");
    req.args = {1, Variant()};
    EXPECT_EQ(rpc::encodeRequest(req).toHex(), QByteArray("a2616d644563686f6161820"
                                                          "1f7"));

    // A good answer has "r" for the result, "a" for the arguments and "t" for the token, in that
    // order; the order is part of the pinned bytes.
    rpc::Response ok;
    ok.result = 0;
    ok.args = {QStringLiteral("x")};
    ok.token = QStringLiteral("t1");
    EXPECT_EQ(rpc::encodeResponse(ok).toHex(), QByteArray("a3617200616181617861746274"
                                                          "31"));

    // A failure carries the single key "x" with its message. On reading, that key alone must set
    // `failed`, as no flag travels beside it.
    rpc::Response failed;
    failed.failed = true;
    failed.error = QStringLiteral("mal");
    EXPECT_EQ(rpc::encodeResponse(failed).toHex(), QByteArray("a16178636d616c"));
    const rpc::Response back = rpc::decodeResponse(hex("a16178636d616c"));
    EXPECT_TRUE(back.failed);
    EXPECT_EQ(back.error, QStringLiteral("mal"));
}

TEST(CborMapping, packetsTravelInPlaceOfValues) {
    rpc::Request req;
    req.method = QStringLiteral("AS_ApplyUpdates");
    data::Packet delta;
    // The fields after the type are the size, 10, and `required`, true; both are checked again
    // after the trip.
    delta.fields = {{QStringLiteral("COD"), data::FieldType::String, 10, true, false}};
    delta.rows = {{QStringLiteral("E1")}};
    delta.rowStatus = {data::RowStatus::Inserted};
    req.args = {QStringLiteral("DtsP"), Variant(), -1, 0};
    // The packet goes to index 1, where `args` holds an unassigned value to keep the place. The
    // decoded request must still have four arguments, with -1 at index 2.
    req.packetArgs.insert(1, delta);
    const rpc::Request back = rpc::decodeRequest(rpc::encodeRequest(req));
    // The sizes are asserted before the elements are indexed, so a lost packet or field ends the
    // test with a message instead of reading past a list.
    ASSERT_EQ(back.args.size(), 4);
    ASSERT_TRUE(back.packetArgs.contains(1));
    const data::Packet& p = back.packetArgs[1];
    ASSERT_EQ(p.fields.size(), 1);
    EXPECT_EQ(p.fields[0].name, QStringLiteral("COD"));
    EXPECT_EQ(p.fields[0].size, 10);
    EXPECT_TRUE(p.fields[0].required);
    ASSERT_EQ(p.rowStatus.size(), 1);
    EXPECT_EQ(p.rowStatus[0], data::RowStatus::Inserted);
    EXPECT_TRUE(p.rows[0][0].identical(QStringLiteral("E1")));
    EXPECT_TRUE(back.args[2].identical(-1));
}

TEST(CborMapping, malformedRequestsAreRefused) {
    QByteArray deep;
    // Each byte 81 opens an array of one element, so this is 100000 levels of nesting. A decoder
    // that recursed without a limit would run out of stack.
    deep.fill('\x81', 100000);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"truncated map", hex("a2616d")},
        {"not a map", hex("80")},
        {"method not text", hex("a2616d01616180")},
        {"no arguments", hex("a1616d6145")},
        {"arguments not an array", hex("a2616d61456161"
                                       "05")},
        {"nested without bound", hex("a2616d61456161") + deep},
        {"impossible array length", hex("a2616d614561619b0000100000000000")},
        {"impossible text length", hex("a2616d7b0000100000000000")},
        {"truncated float", hex("a2616d6145616181fb3ff8")},
        {"packet with an unknown type", hex("a2616d61456161"
                                            "81a166666965"
                                            "6c647381a2646e616d656141647479706563426f6775")},
        {"map key not text", hex("a2016d6145616180")},
    };
    // The kind of error matters here: a bad request must raise WireError, not just any Error. The
    // impossible lengths announce 2^44 elements or bytes, so the reader must refuse them before
    // reserving that much memory.
    for (const auto& c : cases) EXPECT_THROW(rpc::decodeRequest(c.bytes), rpc::WireError) << c.name;
}

TEST(CborMapping, malformedValuesAreRefused) {
    const struct {
        const char* name;
        const char* cbor;
    } cases[] = {
        {"reserved additional information", "1c"},  {"stray break", "ff"},
        {"text chunk of another kind", "7f4161ff"}, {"simple value below 32 in two bytes", "f810"},
        {"text that is not UTF-8", "62c328"},       {"truncated text", "6461"},
        {"text cut inside a character", "61c3"},
    };
    // Bad text is refused, not repaired: in 62c328 the byte 28 cannot follow c3, and 61c3 ends
    // halfway through a two-byte character. 7f4161ff puts a byte string inside a chunked text, and
    // 6461 announces four bytes but brings one.
    for (const auto& c : cases) EXPECT_THROW(cbor::decodeVariant(hex(c.cbor)), Error) << c.name;
}
