#pragma once
// Exceptions, typed open-array values and the format routine of the
// platform layer.

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vcl {

class TObject;
struct TClassInfo;
class Variant;

/// Root of every exception the platform layer and pyhost raise; carries a
/// formatted, human-readable `Message`.
class Exception : public std::exception {
public:
    /// An exception with its message.
    explicit Exception(std::string message) : Message(std::move(message)) {}
    /// Nothing to free beyond the message.
    ~Exception() override = default;
    /// The message, for handlers of `std::exception`.
    const char* what() const noexcept override { return Message.c_str(); }
    /// Class name of the dynamic exception type ("Exception", "EListError", …).
    virtual const char* ClassName() const noexcept { return "Exception"; }

    /// The human-readable message.
    std::string Message;
};

/// One row per framework exception class: name and base. Each becomes a
/// class of that name reporting it from `ClassName`.
#define VCL_EXCEPTION_CLASSES(X)                                                                   \
    X(EAbort, Exception)                                                                           \
    X(EOutOfMemory, Exception)                                                                     \
    X(EListError, Exception)                                                                       \
    X(EStringListError, Exception)                                                                 \
    X(EConvertError, Exception)                                                                    \
    X(ERangeError, Exception)                                                                      \
    X(EVariantError, Exception)                                                                    \
    X(EInvalidCast, Exception)                                                                     \
    X(EAbstractError, Exception)                                                                   \
    X(EComponentError, Exception)                                                                  \
    X(EPropertyError, Exception)                                                                   \
    X(EBitsError, Exception)                                                                       \
    X(EThread, Exception)                                                                          \
    X(EOSError, Exception)                                                                         \
    X(EInvalidOperation, Exception)                                                                \
    X(EArgumentException, Exception)

/// Declares an exception class: `Name` under `Base`, reporting its name
/// from `ClassName`, with the members given after the base (if any). Every
/// exception family of the library is declared through it from rows.
#define VCL_DECLARE_EXCEPTION(Name, Base, ...)                                                     \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        using Base::Base;                                                                          \
        const char* ClassName() const noexcept override { return #Name; }                          \
        __VA_ARGS__                                                                                \
    };
VCL_EXCEPTION_CLASSES(VCL_DECLARE_EXCEPTION)

/// Kind codes of a `TVarRec`, as the framework numbers them.
enum TVarRecKind : int {
    vtInteger = 0,
    vtBoolean = 1,
    vtChar = 2,
    vtExtended = 3,
    vtString = 4, ///< short string (at most 255 characters)
    vtPointer = 5,
    vtPChar = 6,
    vtObject = 7,
    vtClass = 8,
    vtWideChar = 9,
    vtPWideChar = 10,
    vtAnsiString = 11,
    vtCurrency = 12, ///< 64-bit integer scaled by 10000
    vtVariant = 13,
    vtInt64 = 16,
};

/// Currency: a 64-bit integer scaled by 10000, as the framework stores it.
struct Currency {
    /// The value times 10000.
    std::int64_t Scaled = 0;
    /// The currency nearest to `value`.
    static Currency FromDouble(double value) {
        return Currency{static_cast<std::int64_t>(value * 10000.0 + (value < 0 ? -0.5 : 0.5))};
    }
    /// The value as a double.
    double ToDouble() const { return static_cast<double>(Scaled) / 10000.0; }
};

/// One element of an open array of typed values: a kind and its value.
/// Values are held inline; texts, objects and variants are referred to and
/// must outlive the call the array is passed to (true for temporaries in a
/// braced list at the call site).
struct TVarRec {
    /// Kind code (`vtInteger`…) telling which member holds the value.
    int VType = vtInteger;
    union {
        std::int32_t VInteger = 0;
        bool VBoolean;
        char VChar;
        long double VExtended;
        void* VPointer;
        const char* VPChar;
        TObject* VObject;
        const TClassInfo* VClass;
        wchar_t VWideChar;
        const wchar_t* VPWideChar;
        const std::string* VAnsiString; ///< also the text of a short string (vtString)
        std::int64_t VCurrency;
        const Variant* VVariant;
        std::int64_t VInt64;
    };

    /// The integer 0.
    TVarRec() = default;
    /// An integer (vtInteger).
    TVarRec(int v) : VType(vtInteger), VInteger(v) {}
    /// A 64-bit integer (vtInt64).
    TVarRec(long v) : VType(vtInt64), VInt64(v) {}
    /// A 64-bit integer (vtInt64).
    TVarRec(long long v) : VType(vtInt64), VInt64(v) {}
    /// An unsigned integer, exact as vtInt64.
    TVarRec(unsigned v) : VType(vtInt64), VInt64(v) {}
    /// Sizes and counts (`std::size_t`); values above INT64_MAX wrap.
    TVarRec(unsigned long v) : VType(vtInt64), VInt64(static_cast<std::int64_t>(v)) {}
    /// An unsigned 64-bit integer (vtInt64; above INT64_MAX wraps).
    TVarRec(unsigned long long v) : VType(vtInt64), VInt64(static_cast<std::int64_t>(v)) {}
    /// A Boolean (vtBoolean).
    TVarRec(bool v) : VType(vtBoolean), VBoolean(v) {}
    /// A character (vtChar).
    TVarRec(char v) : VType(vtChar), VChar(v) {}
    /// A float (vtExtended).
    TVarRec(double v) : VType(vtExtended), VExtended(v) {}
    /// A float (vtExtended).
    TVarRec(long double v) : VType(vtExtended), VExtended(v) {}
    /// A zero-terminated text (vtPChar).
    TVarRec(const char* v) : VType(vtPChar), VPChar(v) {}
    /// A string, referred to (vtAnsiString).
    TVarRec(const std::string& v) : VType(vtAnsiString), VAnsiString(&v) {}
    /// An object (vtObject).
    TVarRec(TObject* v) : VType(vtObject), VObject(v) {}
    /// A class reference (vtClass).
    TVarRec(const TClassInfo* v) : VType(vtClass), VClass(v) {}
    /// A wide character (vtWideChar).
    TVarRec(wchar_t v) : VType(vtWideChar), VWideChar(v) {}
    /// A zero-terminated wide text (vtPWideChar).
    TVarRec(const wchar_t* v) : VType(vtPWideChar), VPWideChar(v) {}
    /// A currency value (vtCurrency).
    TVarRec(Currency v) : VType(vtCurrency), VCurrency(v.Scaled) {}
    /// A variant, referred to (vtVariant).
    TVarRec(const Variant& v) : VType(vtVariant), VVariant(&v) {}
    /// Any other pointer travels untyped (vtPointer).
    template <class T>
    requires(!std::is_convertible_v<T*, const TObject*> && !std::is_same_v<T, char> &&
             !std::is_same_v<T, const char> && !std::is_same_v<T, wchar_t> &&
             !std::is_same_v<T, const wchar_t>) TVarRec(T* v)
        : VType(vtPointer), VPointer(const_cast<void*>(static_cast<const void*>(v))) {}
    /// The nil pointer (vtPointer).
    TVarRec(std::nullptr_t) : VType(vtPointer), VPointer(nullptr) {}

    /// Marks a text as a short string: `TVarRec(TVarRec::ShortString(text))`,
    /// or `TVarRec::ShortString(text)` inside a braced list of values.
    struct ShortString {
        const std::string& Text; ///< referred to, as by the string constructor
    };
    /// A short string (vtString) referring to text.
    ///
    /// A tag type and not a function returning a `TVarRec`: no inline
    /// function of the interface passes or returns one by value, because
    /// GCC notes an ABI change for a union holding `long double` in every
    /// translation unit that does.
    TVarRec(ShortString s) : VType(vtString), VAnsiString(&s.Text) {}
};

/// An open array of typed values: a view over the caller's elements, built
/// from a braced list, a vector or a span.
class TVarRecs {
public:
    /// The empty array.
    TVarRecs() = default;
    /// A view of a braced list (valid for the full expression).
    TVarRecs(std::initializer_list<TVarRec> items) : items_(items.begin(), items.size()) {}
    /// A view of a vector.
    TVarRecs(const std::vector<TVarRec>& items) : items_(items) {}
    /// A view of a span.
    TVarRecs(std::span<const TVarRec> items) : items_(items) {}

    /// First element.
    const TVarRec* begin() const { return items_.data(); }
    /// Past the last element.
    const TVarRec* end() const { return items_.data() + items_.size(); }
    /// Number of elements.
    std::size_t size() const { return items_.size(); }
    /// True without elements.
    bool empty() const { return items_.empty(); }
    /// Element `i` (unchecked, as a span).
    const TVarRec& operator[](std::size_t i) const { return items_[i]; }

private:
    std::span<const TVarRec> items_;
};

/// The framework's format routine. Directives: `%%`, and `%[-][width][.prec]`
/// followed by `s` (text of any string, character, number, Boolean, variant),
/// `d` (integer), `u`, `x` (upper-case hexadecimal), `p` (pointer: upper-case
/// hex, zero-padded to the pointer width), `f`, `e`, `g` (floats). A directive
/// without a matching argument, or with an argument of the wrong kind, raises
/// `EConvertError`.
std::string Format(const std::string& format, TVarRecs args);

/// Upper-case hexadecimal of a pointer, zero-padded to the pointer width.
std::string PointerToHex(const void* p);

/// ASCII case-insensitive comparison, as the framework compares identifiers.
/// Views, so comparing a row's `const char*` name allocates nothing.
int CompareText(std::string_view a, std::string_view b) noexcept;
/// True when equal but for ASCII letter case.
bool SameText(std::string_view a, std::string_view b) noexcept;
/// ASCII letters in upper case.
std::string UpperCase(std::string s);
/// ASCII letters in lower case.
std::string LowerCase(std::string s);
/// Decimal text of `value`.
std::string IntToStr(std::int64_t value);
/// Upper-case hexadecimal, zero-padded to at least `digits` digits.
std::string IntToHex(std::uint64_t value, int digits);
/// Parses a decimal integer; raises `EConvertError` "'%s' is not a valid integer value".
int StrToInt(const std::string& s);
/// True when `s` is a valid identifier (letter or underscore, then letters,
/// digits, underscores).
bool IsValidIdent(const std::string& s) noexcept;

} // namespace vcl
