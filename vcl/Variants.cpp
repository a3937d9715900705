/*
 * Converts a tagged value to integer, Boolean, floating-point or text form, and compares two such
 * values. The type code decides which union member, or the string, holds the payload, so each
 * reader switches on it before touching the storage. AsInt64 is the common fallback: the other
 * conversions handle the codes they treat specially and pass the rest to it, and it raises for
 * codes it does not list.
 */
#include "vcl/Variants.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vcl {

namespace {

[[noreturn]] void InvalidConversion() {
    throw EVariantError("Invalid variant type conversion");
}

bool IsString(std::uint16_t t) {
    return t == varString || t == varOleStr;
}

} // namespace

// The payload is left as it is, so `v` must already fill the member that readers of `type` use:
// i32 for varSmallint, d for varDate, s_ for varOleStr.
Variant Variant::Retyped(Variant v, std::uint16_t type) noexcept {
    v.type_ = type;
    return v;
}

Variant Variant::Null() {
    return OfType(varNull);
}
Variant Variant::SmallInt(std::int16_t v) {
    return Retyped(Variant(static_cast<int>(v)), varSmallint);
}
Variant Variant::Single(float v) {
    return Retyped(Variant(static_cast<double>(v)), varSingle);
}
Variant Variant::Byte(std::uint8_t v) {
    return Retyped(Variant(static_cast<int>(v)), varByte);
}
Variant Variant::Date(double v) {
    return Retyped(Variant(v), varDate);
}
Variant Variant::OleStr(std::string v) {
    return Retyped(Variant(std::move(v)), varOleStr);
}
Variant Variant::Error(std::int32_t code) {
    return Retyped(Variant(static_cast<int>(code)), varError);
}
Variant Variant::OfType(std::uint16_t code) {
    return Retyped(Variant(), code);
}

std::int64_t Variant::AsInt64() const {
    switch (type_) {
    case varEmpty:
        return 0;
    case varSmallint:
    case varInteger:
    case varByte:
    case varError:
        return v_.i32;
    case varInt64:
        return v_.i64;
    case varBoolean:
        return v_.b ? -1 : 0; // the framework's integer value of True
    case varSingle:
    case varDouble:
    case varDate: {
        double r = std::nearbyint(v_.d);
        // Written as a negated range test so that NaN, which fails both comparisons, is rejected
        // too. The upper bound is exclusive because 2^63 does not fit in 64 signed bits.
        if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18)) InvalidConversion();
        return static_cast<std::int64_t>(r);
    }
    case varCurrency:
        return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(v_.i64) / 10000.0));
    case varString:
    case varOleStr: {
        // strtoll sets errno on overflow but does not clear it on success, so an old value would
        // look like a failure.
        errno = 0;
        char* end = nullptr;
        long long v = std::strtoll(s_.c_str(), &end, 10);
        if (s_.empty() || *end != '\0' || errno != 0) InvalidConversion();
        return v;
    }
    default:
        InvalidConversion();
    }
}

std::int32_t Variant::AsInteger() const {
    std::int64_t v = AsInt64();
    if (v < INT32_MIN || v > INT32_MAX) InvalidConversion();
    return static_cast<std::int32_t>(v);
}

bool Variant::AsBoolean() const {
    if (type_ == varBoolean) return v_.b;
    if (IsString(type_)) {
        if (SameText(s_, "True")) return true;
        if (SameText(s_, "False")) return false;
    }
    // Tested before any rounding: 0.4 is True here, while AsInt64 would turn it into 0.
    if (type_ == varSingle || type_ == varDouble || type_ == varDate) return v_.d != 0;
    return AsInt64() != 0;
}

double Variant::AsDouble() const {
    switch (type_) {
    case varSingle:
    case varDouble:
    case varDate:
        return v_.d;
    case varCurrency:
        return static_cast<double>(v_.i64) / 10000.0;
    case varString:
    case varOleStr: {
        char* end = nullptr;
        double v = std::strtod(s_.c_str(), &end);
        if (s_.empty() || *end != '\0') InvalidConversion();
        return v;
    }
    default:
        // Integers, Booleans and empty go through AsInt64, so True becomes -1.0 and null raises.
        return static_cast<double>(AsInt64());
    }
}

std::string Variant::AsString() const {
    char buf[64];
    switch (type_) {
    case varEmpty:
        return "";
    case varBoolean:
        return v_.b ? "True" : "False";
    case varSingle:
    case varDouble:
    case varDate:
        std::snprintf(buf, sizeof buf, "%.15g", v_.d);
        return buf;
    case varCurrency: {
        // From the scaled integer itself: exact for every value, and without
        // trailing zeros ("1.5", "2"), as the framework writes currency.
        const bool negative = v_.i64 < 0;
        // Negating in unsigned arithmetic keeps the lowest 64-bit value defined. For -15000, m is
        // 15000, giving "-1", then ".5000" trimmed to ".5": "-1.5".
        const std::uint64_t m =
            negative ? 0 - static_cast<std::uint64_t>(v_.i64) : static_cast<std::uint64_t>(v_.i64);
        std::string text = (negative ? "-" : "") + std::to_string(m / 10000);
        if (const auto frac = static_cast<unsigned>(m % 10000)) {
            std::snprintf(buf, sizeof buf, ".%04u", frac);
            std::string digits = buf;
            // Stops before the point, since a non-zero fraction has a non-zero digit.
            while (digits.back() == '0')
                digits.pop_back();
            text += digits;
        }
        return text;
    }
    case varString:
    case varOleStr:
        return s_;
    default:
        return std::to_string(AsInt64());
    }
}

bool Variant::operator==(const Variant& other) const noexcept {
    // No conversion is tried: a varSmallint 1 and a varInteger 1 differ.
    if (type_ != other.type_) return false;
    switch (type_) {
    case varEmpty:
    case varNull:
        return true;
    case varBoolean:
        return v_.b == other.v_.b;
    case varSingle:
    case varDouble:
    case varDate:
        return v_.d == other.v_.d;
    case varInt64:
    case varCurrency:
        return v_.i64 == other.v_.i64;
    case varString:
    case varOleStr:
        return s_ == other.s_;
    default:
        return v_.i32 == other.v_.i32;
    }
}

std::string VarToStr(const Variant& v) {
    // Null is caught first because AsString would raise for it.
    return v.IsNull() ? std::string() : v.AsString();
}

} // namespace vcl
