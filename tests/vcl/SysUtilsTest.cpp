/*
 * Checks the printf-like Format, the small text helpers and the Variant type against fixed
 * expected values. The larger tests first fill a table of cases and then compare it in a loop; the
 * Format results are computed while the table is built, so an exception there ends the test before
 * a single row is compared. Refused input has its own tests: Format and StrToInt must raise
 * EConvertError, variant conversions EVariantError. The tests share no state and can run in any
 * order.
 */
#include "vcl/SysUtils.h"
#include "vcl/Variants.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using vcl::Format;

TEST(SysUtils, FormatDirectives) {
    const std::string text = "text";
    const std::string long300(300, 'a');
    const vcl::Variant v(12);
    struct Case {
        std::string got, want;
    };
    // The hex length follows the argument's type: -1 as int gives eight digits, as std::int64_t
    // sixteen. Precision means two things: it pads numbers with zeros (7 under %.3d is 007) but
    // shortens text (%.3s of text is tex, and %.200s keeps 200 of the 300 letters). A variant fits
    // both %s and %d.
    const Case cases[] = {
        {Format("%s and %s", {text, "literal"}), "text and literal"},
        {Format("%d|%d|%d", {42, -7, std::numeric_limits<std::int64_t>::min()}),
         "42|-7|-9223372036854775808"},
        {Format("%x|%x|%X", {255, -1, std::int64_t{-1}}), "FF|FFFFFFFF|FFFFFFFFFFFFFFFF"},
        {Format("[%5d][%-5d][%.3d][%8s][%-3s]", {42, 42, 7, text, "a"}),
         "[   42][42   ][007][    text][a  ]"},
        {Format("100%% of %s", {text}), "100% of text"},
        {Format("%.3s", {text}), "tex"},
        {Format("%.200s", {text}), "text"},
        {Format("%.200s", {long300}), std::string(200, 'a')},
        {Format("%s %s %s %s", {'c', true, 12, v}), "c True 12 12"},
        {Format("%s", {L"\u00e9\u20ac"}), "\u00e9\u20ac"}, // wide text as UTF-8
        {Format("%u|%d", {std::size_t{4000000000u}, v}), "4000000000|12"},
        {Format("%.2f|%e", {1.005L, 1500.0}), "1.00|1.50e+03"},
        {Format("no directives", {}), "no directives"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(SysUtils, FormatWidePrecisionIsNotCut) {
    // Precision counts digits, so 199 zeros and the 1 make 200; the hex case has 38 zeros and FF
    // for 40.
    EXPECT_EQ(Format("%.200d", {1}), std::string(199, '0') + "1");
    EXPECT_EQ(Format("%.40x", {255}), std::string(38, '0') + "FF");
    std::string big = Format("%.2f", {1e300});
    // 1e300 has 301 digits before the point, and .00 adds three characters.
    EXPECT_EQ(big.size(), 301u + 3u);
    EXPECT_EQ(big.substr(big.size() - 3), ".00");
}

TEST(SysUtils, FormatPointerIsUpperHexAtPointerWidth) {
    int x = 0;
    std::string p = Format("%p", {&x});
    ASSERT_EQ(p.size(), sizeof(void*) * 2);
    if (sizeof(void*) == 8) {
        EXPECT_EQ(p.size(), 16u);
    }
    EXPECT_EQ(p.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    // Reading the text back as base 16 must give the same address, so no digit was lost or
    // reordered.
    EXPECT_EQ(std::stoull(p, nullptr, 16), reinterpret_cast<std::uintptr_t>(&x));
    EXPECT_EQ(Format("%p", {nullptr}), std::string(sizeof(void*) * 2, '0'));
    EXPECT_EQ(vcl::PointerToHex(&x), p);
}

TEST(SysUtils, FormatErrorsRaiseEConvertError) {
    const std::string text = "x";
    // Each format gets one text argument. In order: an argument is missing, text is given for a
    // number, the % stands alone, the directive is unknown, and the width and the precision are
    // too large for 32 bits.
    const char* bad[] = {"%s %s", "%d", "trailing %", "%q", "%99999999999s", "%.99999999999s"};
    for (const char* f : bad) {
        try {
            Format(f, {text});
            ADD_FAILURE() << f << " did not raise";
        } catch (const vcl::EConvertError& e) {
            // The message quotes the whole format string, not just the directive that failed.
            EXPECT_EQ(std::string(e.what()),
                      std::string("Format '") + f + "' invalid or incompatible with argument");
            EXPECT_STREQ(e.ClassName(), "EConvertError");
        }
    }
    EXPECT_THROW(Format("%p", {12}), vcl::EConvertError);
    EXPECT_THROW(Format("%f", {text}), vcl::EConvertError);
}

TEST(SysUtils, TextHelpers) {
    // The result is compared with exactly -1, not just with a negative number. A text that is a
    // prefix of the other sorts first.
    EXPECT_EQ(vcl::CompareText("abc", "ABD"), -1);
    EXPECT_EQ(vcl::CompareText("ABC", "abc"), 0);
    EXPECT_EQ(vcl::CompareText("ab", "abc"), -1);
    EXPECT_TRUE(vcl::SameText("Name", "nAME"));
    EXPECT_FALSE(vcl::SameText("Name", "Names"));
    EXPECT_EQ(vcl::UpperCase("aZ\xc3\xa9"), "AZ\xc3\xa9"); // ASCII only
    EXPECT_EQ(vcl::IntToHex(0xBEEF, 8), "0000BEEF");
    EXPECT_EQ(vcl::StrToInt("-123"), -123);
    EXPECT_THROW(vcl::StrToInt("12x"), vcl::EConvertError);
    // 4294967296 is 2 to the power 32; cut to 32 bits it would read as 0, so it must be refused.
    EXPECT_THROW(vcl::StrToInt("4294967296"), vcl::EConvertError);
    EXPECT_TRUE(vcl::IsValidIdent("_Button1"));
    EXPECT_FALSE(vcl::IsValidIdent("1Button"));
    EXPECT_FALSE(vcl::IsValidIdent(""));
    EXPECT_FALSE(vcl::IsValidIdent("a-b"));
}

TEST(Variants, TypeCodesAndConversions) {
    using namespace vcl;
    struct Case {
        Variant V;
        std::uint16_t Code;
        std::string Text;
    };
    // Currency's brace form takes ten-thousandths: -20000 is -2, and 12345 further down is 1.2345.
    // FromDouble takes the plain amount.
    const Case cases[] = {
        {Variant(), varEmpty, ""},
        {Variant::Null(), varNull, ""},
        {Variant::SmallInt(-3), varSmallint, "-3"},
        {Variant(7), varInteger, "7"},
        {Variant::Single(0.5f), varSingle, "0.5"},
        {Variant(2.25), varDouble, "2.25"},
        {Variant(Currency::FromDouble(1.5)), varCurrency, "1.5"},
        {Variant(Currency{-20000}), varCurrency, "-2"},
        {Variant(true), varBoolean, "True"},
        {Variant::Byte(200), varByte, "200"},
        {Variant(std::int64_t{1} << 40), varInt64, "1099511627776"},
        {Variant("hi"), varString, "hi"},
        {Variant::OleStr("wide"), varOleStr, "wide"},
        {Variant::Error(5), varError, "5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VarType(c.V), c.Code) << c.Text;
        EXPECT_EQ(VarToStr(c.V), c.Text) << c.Code;
    }
    // True becomes -1 as an integer, not 1.
    EXPECT_EQ(Variant(true).AsInteger(), -1);
    EXPECT_EQ(Variant(2.5).AsInteger(), 2); // rounds half to even, as the framework
    EXPECT_EQ(Variant(3.5).AsInteger(), 4);
    EXPECT_EQ(Variant("42").AsInteger(), 42);
    EXPECT_DOUBLE_EQ(Variant("2.5").AsDouble(), 2.5);
    EXPECT_DOUBLE_EQ(Variant(Currency{12345}).AsDouble(), 1.2345);
    EXPECT_TRUE(Variant("true").AsBoolean());
    EXPECT_FALSE(Variant("0").AsBoolean());
    EXPECT_FALSE(Variant().AsBoolean());
    // The text has a zero byte in the middle; a size of 3 shows that the length is kept instead of
    // stopping at that byte.
    EXPECT_EQ(Variant(std::string("a\0b", 3)).AsString().size(), 3u);
    EXPECT_EQ(Variant(7), Variant(7));
    EXPECT_FALSE(Variant(7) == Variant(std::int64_t{7})); // different type codes
}

TEST(Variants, FailedConversionsRaiseEVariantError) {
    using namespace vcl;
    // Null is refused here although VarToStr turns it into empty text above. 1e30 and 2 to the
    // power 40 are numbers, but too large for a 32-bit integer.
    const Variant bad[] = {Variant("abc"),
                           Variant(""),
                           Variant::Null(),
                           Variant(1e30),
                           Variant(std::int64_t{1} << 40),
                           Variant::OfType(varDispatch)};
    for (const auto& v : bad)
        EXPECT_THROW(v.AsInteger(), EVariantError) << VarType(v);
    EXPECT_THROW(Variant("maybe").AsBoolean(), EVariantError);
    EXPECT_THROW(Variant("1.5x").AsDouble(), EVariantError);
    EXPECT_THROW(Variant::Null().AsString(), EVariantError);
    try {
        Variant("abc").AsInt64();
        ADD_FAILURE();
    } catch (const EVariantError& e) {
        EXPECT_STREQ(e.what(), "Invalid variant type conversion");
    }
}
