#include "vcl/SysUtils.h"

#include "vcl/Variants.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace vcl {

namespace {

[[noreturn]] void FormatError(const std::string& format) {
    throw EConvertError("Format '" + format + "' invalid or incompatible with argument");
}

// Text of an argument for `%s`.
std::string ArgText(const TVarRec& a, const std::string& format) {
    switch (a.VType) {
    case vtString:
    case vtAnsiString:
        return a.VAnsiString ? *a.VAnsiString : std::string();
    case vtPChar:
        return a.VPChar ? a.VPChar : "";
    case vtChar:
        return std::string(1, a.VChar);
    case vtVariant:
        return a.VVariant ? VarToStr(*a.VVariant) : std::string();
    default:
        FormatError(format);
    }
}

std::int64_t ArgInteger(const TVarRec& a, const std::string& format) {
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

long double ArgFloat(const TVarRec& a, const std::string& format) {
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
        int width = 0, prec = -1;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9')
            width = width * 10 + (format[i++] - '0');
        if (i < format.size() && format[i] == '.') {
            prec = 0;
            ++i;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9')
                prec = prec * 10 + (format[i++] - '0');
        }
        if (i >= format.size() || next >= args.size()) FormatError(format);
        const TVarRec& a = args[next++];
        char buf[128];
        std::string text;
        switch (format[i] | 0x20) { // directives ignore letter case
        case 's':
            text = ArgText(a, format);
            if (prec >= 0 && static_cast<int>(text.size()) > prec) text.resize(prec);
            break;
        case 'd': {
            std::int64_t v = ArgInteger(a, format);
            std::snprintf(buf, sizeof buf, "%.*lld", prec < 0 ? 1 : prec, static_cast<long long>(v < 0 ? -v : v));
            text = (v < 0 ? "-" : "") + std::string(buf);
            break;
        }
        case 'u':
            std::snprintf(buf, sizeof buf, "%.*llu", prec < 0 ? 1 : prec,
                          static_cast<unsigned long long>(
                              static_cast<std::uint32_t>(ArgInteger(a, format))));
            text = buf;
            break;
        case 'x': {
            std::int64_t v = ArgInteger(a, format);
            std::uint64_t u = a.VType == vtInteger ? static_cast<std::uint32_t>(v)
                                                   : static_cast<std::uint64_t>(v);
            text = IntToHex(u, prec < 0 ? 1 : prec);
            break;
        }
        case 'p':
            if (a.VType != vtPointer && a.VType != vtObject && a.VType != vtPChar &&
                a.VType != vtClass)
                FormatError(format);
            text = PointerToHex(a.VPointer);
            break;
        case 'f':
        case 'e':
        case 'g': {
            char spec[8] = {'%', '.', '*', 'L', static_cast<char>(format[i] | 0x20), 0};
            std::snprintf(buf, sizeof buf, spec, prec < 0 ? 2 : prec, ArgFloat(a, format));
            text = buf;
            break;
        }
        default:
            FormatError(format);
        }
        out += Pad(std::move(text), width, left);
    }
    return out;
}

int CompareText(const std::string& a, const std::string& b) noexcept {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x -= 32;
        if (y >= 'a' && y <= 'z') y -= 32;
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(const std::string& a, const std::string& b) noexcept {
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

std::string IntToStr(std::int64_t value) { return std::to_string(value); }

std::string IntToHex(std::uint64_t value, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*llX", digits, static_cast<unsigned long long>(value));
    return buf;
}

int StrToInt(const std::string& s) {
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX)
        throw EConvertError("'" + s + "' is not a valid integer value");
    return static_cast<int>(v);
}

bool IsValidIdent(const std::string& s) noexcept {
    if (s.empty()) return false;
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!alpha(s[0])) return false;
    for (char c : s)
        if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

} // namespace vcl
