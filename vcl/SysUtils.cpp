/*
 * Turns typed values into text, parses integers, and compares, recases and checks ASCII names.
 * Format is the centre: it walks the format string once, takes one argument per directive in
 * order, converts it through the helper for text, integers, floats or pointers, and pads the
 * result with spaces. A malformed directive or an argument of the wrong kind ends in FormatError,
 * which quotes the whole format string. No function here keeps state between calls.
 */
#include "vcl/SysUtils.h"

#include "vcl/Variants.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace vcl {

namespace {

// snprintf into a string of the size the text needs: a wide precision
// (`%.200d`, `%.300f`) or a large float must not be cut at a fixed buffer.
__attribute__((format(printf, 1, 2))) std::string Printf(const char* format, ...) {
    // The measuring pass uses up args, so the writing pass needs its own copy, taken before the
    // first call.
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    // The extra byte is the string's own terminator slot; without it vsnprintf would drop the last
    // character. A failed measurement (negative n) yields an empty string.
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

// UTF-8 of one wide character (code points above U+10FFFF or surrogates
// become U+FFFD).
void AppendUtf8(std::string& out, wchar_t wc) {
    auto c = static_cast<std::uint32_t>(wc);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Three bytes carry 4 + 6 + 6 bits: 0x20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Being noreturn, it lets the argument helpers end their default case without returning a value.
[[noreturn]] void FormatError(const std::string& format) {
    throw EConvertError("Format '" + format + "' invalid or incompatible with argument");
}

// Text of an argument for `%s`.
std::string ArgText(const TVarRec& a, const std::string& format) {
    // Null strings, texts and variants give an empty text. Kinds without a case, such as pointers,
    // objects and currency, raise.
    switch (a.VType) {
    case vtString:
    case vtAnsiString:
        return a.VAnsiString ? *a.VAnsiString : std::string();
    case vtPChar:
        return a.VPChar ? a.VPChar : "";
    case vtChar:
        return std::string(1, a.VChar);
    case vtWideChar: {
        std::string out;
        AppendUtf8(out, a.VWideChar);
        return out;
    }
    case vtPWideChar: {
        std::string out;
        for (const wchar_t* p = a.VPWideChar; p && *p; ++p)
            AppendUtf8(out, *p);
        return out;
    }
    case vtInteger:
        return std::to_string(a.VInteger);
    case vtInt64:
        return std::to_string(a.VInt64);
    case vtBoolean:
        return a.VBoolean ? "True" : "False";
    case vtExtended:
        return Printf("%.15Lg", a.VExtended);
    case vtVariant:
        return a.VVariant ? VarToStr(*a.VVariant) : std::string();
    default:
        FormatError(format);
    }
}

std::int64_t ArgInteger(const TVarRec& a, const std::string& format) {
    // Floats and currency are refused, not rounded. A null variant falls through to the same
    // error.
    switch (a.VType) {
    case vtInteger:
        return a.VInteger;
    case vtInt64:
        return a.VInt64;
    case vtVariant:
        if (a.VVariant) return a.VVariant->AsInt64();
        [[fallthrough]];
    default:
        FormatError(format);
    }
}

// The argument as `%u` and `%x` read it: a 32-bit integer as its own bit
// pattern, wider ones as 64 bits.
std::uint64_t ArgUnsigned(const TVarRec& a, const std::string& format) {
    std::int64_t v = ArgInteger(a, format);
    // Going through uint32_t stops sign extension: -1 as vtInteger prints as FFFFFFFF with `%x`,
    // but as sixteen F digits when it is a vtInt64.
    return a.VType == vtInteger ? static_cast<std::uint32_t>(v) : static_cast<std::uint64_t>(v);
}

long double ArgFloat(const TVarRec& a, const std::string& format) {
    // Integers are not widened here, so `%f` with an int argument raises. A stored currency of
    // 12345 becomes 1.2345.
    switch (a.VType) {
    case vtExtended:
        return a.VExtended;
    case vtCurrency:
        return static_cast<long double>(a.VCurrency) / 10000.0L;
    case vtVariant:
        if (a.VVariant) return a.VVariant->AsDouble();
        [[fallthrough]];
    default:
        FormatError(format);
    }
}

std::string Pad(std::string text, int width, bool left) {
    // The width is a minimum counted in bytes; longer text passes through uncut.
    if (width > 0 && static_cast<int>(text.size()) < width) {
        std::string fill(static_cast<std::size_t>(width) - text.size(), ' ');
        text = left ? text + fill : fill + text;
    }
    return text;
}

} // namespace

std::string PointerToHex(const void* p) {
    return IntToHex(reinterpret_cast<std::uintptr_t>(p), static_cast<int>(sizeof(void*) * 2));
}

std::string Format(const std::string& format, TVarRecs args) {
    std::string out;
    // Index of the next unused argument. `%%` does not advance it, and arguments left over at the
    // end are ignored.
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (++i >= format.size()) FormatError(format);
        if (format[i] == '%') {
            out += '%';
            continue;
        }
        bool left = false;
        if (format[i] == '-') {
            left = true;
            ++i;
        }
        // A width or precision past what an int holds is a bad format, not
        // an overflow.
        auto number = [&](int& value) {
            value = 0;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
                // Tested before multiplying: 214748363 followed by 9 gives 2147483639, which fits,
                // while 214748364 followed by any further digit raises.
                if (value > (INT32_MAX - 9) / 10) FormatError(format);
                value = value * 10 + (format[i++] - '0');
            }
        };
        // A precision of -1 means none was written, so each directive can pick its default. A bare
        // dot counts as precision 0, because number() resets the value first.
        int width = 0, prec = -1;
        number(width);
        if (i < format.size() && format[i] == '.') {
            ++i;
            number(prec);
        }
        // Covers a format that ends inside a directive as well as a missing argument, so the reads
        // of format[i] and args below stay in range.
        if (i >= format.size() || next >= args.size()) FormatError(format);
        const TVarRec& a = args[next++];
        std::string text;
        switch (format[i] | 0x20) { // directives ignore letter case
        case 's':
            text = ArgText(a, format);
            // For text the precision is a maximum length in bytes: "%.3s" of "abcdef" gives "abc".
            if (prec >= 0 && static_cast<int>(text.size()) > prec) text.resize(prec);
            break;
        case 'd': {
            std::int64_t v = ArgInteger(a, format);
            // Magnitude in unsigned arithmetic: negating INT64_MIN overflows.
            auto magnitude =
                v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
            // The sign goes before the zero-padded digits and is not counted in the precision:
            // "%.5d" of -42 gives "-00042".
            text = (v < 0 ? "-" : "") + Printf("%.*llu", prec < 0 ? 1 : prec,
                                               static_cast<unsigned long long>(magnitude));
            break;
        }
        case 'u':
            text = Printf("%.*llu", prec < 0 ? 1 : prec,
                          static_cast<unsigned long long>(ArgUnsigned(a, format)));
            break;
        case 'x':
            text = IntToHex(ArgUnsigned(a, format), prec < 0 ? 1 : prec);
            break;
        case 'p':
            // These kinds all keep a pointer in the union, which is what lets VPointer read any of
            // them. Integers are refused.
            if (a.VType != vtPointer && a.VType != vtObject && a.VType != vtPChar &&
                a.VType != vtClass)
                FormatError(format);
            text = PointerToHex(a.VPointer);
            break;
        case 'f':
        case 'e':
        case 'g': {
            // Two digits by default: decimals for `f` and `e`, but significant digits for `g`, so
            // "%g" of 3.14159 gives 3.1.
            const int digits = prec < 0 ? 2 : prec;
            const long double v = ArgFloat(a, format);
            const char kind = static_cast<char>(format[i] | 0x20);
            text = kind == 'f'   ? Printf("%.*Lf", digits, v)
                   : kind == 'e' ? Printf("%.*Le", digits, v)
                                 : Printf("%.*Lg", digits, v);
            break;
        }
        default:
            FormatError(format);
        }
        out += Pad(std::move(text), width, left);
    }
    return out;
}

int CompareText(std::string_view a, std::string_view b) noexcept {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned bytes make non-ASCII characters sort after ASCII ones. Letters fold to upper
        // case, so '_' (0x5F) sorts after every letter.
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x -= 32;
        if (y >= 'a' && y <= 'z') y -= 32;
        if (x != y) return x < y ? -1 : 1;
    }
    // With an equal common part the shorter text comes first: "ab" before "ABC".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(std::string_view a, std::string_view b) noexcept {
    // The length test settles most mismatches without reading a character.
    return a.size() == b.size() && CompareText(a, b) == 0;
}

std::string UpperCase(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c -= 32;
    return s;
}

std::string LowerCase(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c += 32;
    return s;
}

std::string IntToStr(std::int64_t value) {
    return std::to_string(value);
}

std::string IntToHex(std::uint64_t value, int digits) {
    // `digits` is a minimum: 255 with 4 digits gives 00FF, and a longer value keeps all its
    // digits.
    return Printf("%0*llX", digits, static_cast<unsigned long long>(value));
}

int StrToInt(const std::string& s) {
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    // An empty string needs its own test, since strtol leaves end on the terminator there. The end
    // test rejects "12a", and the range tests matter where long is wider than int.
    if (s.empty() || *end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX)
        throw EConvertError("'" + s + "' is not a valid integer value");
    return static_cast<int>(v);
}

bool IsValidIdent(const std::string& s) noexcept {
    if (s.empty()) return false;
    auto alpha = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    // The first character is tested apart because the loop below also accepts digits: "a1" passes,
    // "1a" does not.
    if (!alpha(s[0])) return false;
    for (char c : s)
        if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

} // namespace vcl
