#include "platform/error.h"
#include "platform/fmt.h"
#include "platform/variant.h"

#include <gtest/gtest.h>

using veltra::Error;
using veltra::Variant;
using veltra::VarType;

TEST(Variant, MainConversions) {
    EXPECT_EQ(Variant(42).toString(), "42");
    EXPECT_EQ(Variant("12").toInt(), 12);
    EXPECT_EQ(Variant(true).toString(), "True");
    EXPECT_EQ(Variant::null().toString(), "");
    EXPECT_THROW(Variant("abc").toDouble(), Error);
    EXPECT_EQ(veltra::mvGetArrayLength(veltra::mvCreateArray(3)), 4);
}
