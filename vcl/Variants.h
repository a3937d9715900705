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
    /// An integer (varInteger).
    Variant(int v) : type_(varInteger) { v_.i32 = v; }
    /// A 64-bit integer (varInt64).
    Variant(std::int64_t v) : type_(varInt64) { v_.i64 = v; }
    /// A 64-bit integer (varInt64).
    Variant(long long v) : type_(varInt64) { v_.i64 = v; }
    /// A Boolean (varBoolean).
    Variant(bool v) : type_(varBoolean) { v_.b = v; }
    /// A double (varDouble).
    Variant(double v) : type_(varDouble) { v_.d = v; }
    /// A currency value (varCurrency).
    Variant(Currency v) : type_(varCurrency) { v_.i64 = v.Scaled; }
    /// A string (varString); null gives "".
    Variant(const char* v) : type_(varString), s_(v ? v : "") {}
    /// A string (varString).
    Variant(std::string v) : type_(varString), s_(std::move(v)) {}

    /// The null variant (varNull).
    static Variant Null();
    /// A 16-bit integer (varSmallint).
    static Variant SmallInt(std::int16_t v);
    /// A single-precision float (varSingle).
    static Variant Single(float v);
    /// A byte (varByte).
    static Variant Byte(std::uint8_t v);
    /// A date-time as days since 1899-12-30 (varDate).
    static Variant Date(double v);
    /// A wide string, held as UTF-8 (varOleStr).
    static Variant OleStr(std::string v);
    /// An error code (varError).
    static Variant Error(std::int32_t code);
    /// A variant with only a type code set (arrays, references, interfaces
    /// and other codes that carry no value this layer models).
    static Variant OfType(std::uint16_t code);

    /// The type code.
    std::uint16_t Type() const noexcept { return type_; }
    /// True for varEmpty.
    bool IsEmpty() const noexcept { return type_ == varEmpty; }
    /// True for varNull.
    bool IsNull() const noexcept { return type_ == varNull; }

    /// Conversions; raise `EVariantError` "Invalid variant type conversion"
    /// when the value has no such form (or a string does not parse).
    std::int32_t AsInteger() const;
    /// As a 64-bit integer (floats round to nearest).
    std::int64_t AsInt64() const;
    /// As a Boolean ("True"/"False" strings, non-zero numbers).
    bool AsBoolean() const;
    /// As a double.
    double AsDouble() const;
    /// The "%s" text of the variant: numbers in decimal, Booleans as "True"
    /// or "False", empty as "", null raises.
    std::string AsString() const;

    /// Same as `AsInteger`.
    explicit operator int() const { return AsInteger(); }
    /// Same as `AsBoolean`.
    explicit operator bool() const { return AsBoolean(); }
    /// Same as `AsDouble`.
    explicit operator double() const { return AsDouble(); }
    /// Same as `AsString`.
    explicit operator std::string() const { return AsString(); }

    /// Same type code and same value.
    bool operator==(const Variant& other) const noexcept;

private:
    /// `v` relabelled with `type`: the named constructors share a payload
    /// with a public one and differ only in the type code.
    static Variant Retyped(Variant v, std::uint16_t type) noexcept;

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
inline std::uint16_t VarType(const Variant& v) noexcept {
    return v.Type();
}
/// The "%s" text of a variant (empty and null give "").
std::string VarToStr(const Variant& v);

} // namespace vcl
