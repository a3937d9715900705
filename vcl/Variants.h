#pragma once
// The framework's variant: a tagged value with the framework's type codes.

#include "vcl/SysUtils.h"

#include <cstdint>
#include <string>

namespace vcl {

/// Variant type codes, as `VarType` reports them.
enum TVarType : std::uint16_t {
    varEmpty = 0,
    varNull = 1,
    varSmallint = 2,
    varInteger = 3,
    varSingle = 4,
    varDouble = 5,
    varCurrency = 6,
    varDate = 7,
    varOleStr = 8,
    varDispatch = 9,
    varError = 10,
    varBoolean = 11,
    varVariant = 12,
    varUnknown = 13,
    varByte = 17,
    varInt64 = 20,
    varString = 256,
    varTypeMask = 0x0FFF,
    varArray = 0x2000,
    varByRef = 0x4000,
};

/// A value of one of the variant types. Strings (`varString`, `varOleStr`)
/// hold UTF-8 bytes and may contain zero bytes. Conversions that cannot be
/// made raise `EVariantError`.
class Variant {
public:
    Variant() = default; ///< empty (`varEmpty`)
    Variant(int v) : type_(varInteger) { v_.i32 = v; }
    Variant(std::int64_t v) : type_(varInt64) { v_.i64 = v; }
    Variant(long long v) : type_(varInt64) { v_.i64 = v; }
    Variant(bool v) : type_(varBoolean) { v_.b = v; }
    Variant(double v) : type_(varDouble) { v_.d = v; }
    Variant(Currency v) : type_(varCurrency) { v_.i64 = v.Scaled; }
    Variant(const char* v) : type_(varString), s_(v ? v : "") {}
    Variant(std::string v) : type_(varString), s_(std::move(v)) {}

    static Variant Null();
    static Variant SmallInt(std::int16_t v);
    static Variant Single(float v);
    static Variant Byte(std::uint8_t v);
    static Variant Date(double v);
    static Variant OleStr(std::string v);
    static Variant Error(std::int32_t code);
    /// A variant with only a type code set (arrays, references, interfaces
    /// and other codes that carry no value this layer models).
    static Variant OfType(std::uint16_t code);

    std::uint16_t Type() const noexcept { return type_; }
    bool IsEmpty() const noexcept { return type_ == varEmpty; }
    bool IsNull() const noexcept { return type_ == varNull; }

    /// Conversions; raise `EVariantError` "Invalid variant type conversion"
    /// when the value has no such form (or a string does not parse).
    std::int32_t AsInteger() const;
    std::int64_t AsInt64() const;
    bool AsBoolean() const;
    double AsDouble() const;
    /// The "%s" text of the variant: numbers in decimal, Booleans as "True"
    /// or "False", empty as "", null raises.
    std::string AsString() const;

    explicit operator int() const { return AsInteger(); }
    explicit operator bool() const { return AsBoolean(); }
    explicit operator double() const { return AsDouble(); }
    explicit operator std::string() const { return AsString(); }

    bool operator==(const Variant& other) const noexcept;

private:
    std::uint16_t type_ = varEmpty;
    union {
        std::int32_t i32;
        std::int64_t i64;
        bool b;
        double d;
    } v_{};
    std::string s_;
};

/// The type code of a variant.
inline std::uint16_t VarType(const Variant& v) noexcept { return v.Type(); }
/// The "%s" text of a variant (empty and null give "").
std::string VarToStr(const Variant& v);

} // namespace vcl
