/*
 * Copies the rest of a stream into memory and cuts it into tokens by index. NextToken skips
 * blanks, notes where the token starts and on which line, then sets its kind and text; the Token
 * and Check methods look only at that current token and do not advance. The constructor already
 * reads the first token, so callers examine first and advance afterwards. Destruction uses the
 * noted start to put the stream back at the unconsumed token.
 */
#include "vcl/Parser.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <vector>

namespace vcl {

namespace {
constexpr TPropInfo kParserProps[] = {
    Prop<&TParser::SourceLine>("SourceLine", tkInteger, "Integer").AsPublic(),
    NotHandled("Token", "Char", true),
};
} // namespace

VCL_DEFINE_CLASS(TParser, TObject, "Classes", kParserProps, false, nullptr)

namespace {

// Plain ASCII ranges, independent of the locale; bytes of 0x80 and above are never letters.
bool IsLetter(char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}
// The value 0 to 15, or -1 for any other character, which the scanning loops use as their stop
// signal.
int HexValue(char c) noexcept {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Writes one code point as one to four bytes: 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC.
// ReadString caps codes at 0x10FFFF, so four bytes are enough.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

TParser::TParser(TStream* stream, int bufSize) {
    RequireStream(stream);
    // Taken before reading, as token offsets count from here.
    origin_ = stream->Position();
    std::vector<char> buffer(static_cast<std::size_t>(bufSize > 0 ? bufSize : 4096));
    for (;;) {
        const std::int64_t n =
            stream->Read(buffer.data(), static_cast<std::int64_t>(buffer.size()));
        // A short read does not end the loop; only zero or a negative count does.
        if (n <= 0) break;
        source_.append(buffer.data(), static_cast<std::size_t>(n));
    }
    stream_.Set(stream);
    NextToken();
}

TParser::~TParser() {
    if (TStream* s = stream_.Get()) {
        try {
            // A parser made at stream position 100 whose current token has offset 7 moves the
            // stream to 107. At the end of the text the offset is the full length read.
            s->SetPosition(origin_ + static_cast<std::int64_t>(tokenStart_));
        } catch (...) {
            // A stream that cannot seek stays where reading left it.
        }
    }
}

void TParser::SkipBlanks() {
    while (pos_ < source_.size()) {
        const char c = source_[pos_];
        // Only the line feed counts, so a CR LF pair adds one line.
        if (c == '\n')
            ++line_;
        else if (c != ' ' && c != '\t' && c != '\r' && c != '\f' && c != '\v')
            return;
        ++pos_;
    }
}

char TParser::NextToken() {
    SkipBlanks();
    tokenStart_ = pos_;
    tokenLine_ = line_;
    text_.clear();
    // The position stays at the end, so further calls keep returning toEOF.
    if (pos_ >= source_.size()) return token_ = toEOF;
    const char c = source_[pos_];
    if (IsLetter(c)) {
        while (pos_ < source_.size() &&
               (IsLetter(source_[pos_]) || IsDigit(source_[pos_]) || source_[pos_] == '.'))
            ++pos_;
        text_ = source_.substr(tokenStart_, pos_ - tokenStart_);
        return token_ = toSymbol;
    }
    if (c == '\'' || c == '#') {
        ReadString();
        return token_;
    }
    if (c == '$') {
        // The text keeps its `$`, by which TokenInt recognises hexadecimal. A `$` with no digit
        // after it is an error.
        ++pos_;
        while (pos_ < source_.size() && HexValue(source_[pos_]) >= 0)
            ++pos_;
        text_ = source_.substr(tokenStart_, pos_ - tokenStart_);
        if (text_.size() == 1) Error("Invalid integer value");
        return token_ = toInteger;
    }
    // A sign joins the number only when a digit follows directly: `-5` is one token, while `- 5`
    // gives `-` and then 5.
    const bool sign =
        (c == '-' || c == '+') && pos_ + 1 < source_.size() && IsDigit(source_[pos_ + 1]);
    if (IsDigit(c) || sign) {
        ++pos_;
        bool isFloat = false;
        // A dot or exponent is taken only if digits follow it. `1.5` is a float, but `1..2` stops
        // after the 1, and `2em` gives the integer 2 and then the symbol `em`.
        while (pos_ < source_.size()) {
            const char d = source_[pos_];
            if (IsDigit(d)) {
                ++pos_;
            } else if (d == '.' && !isFloat && pos_ + 1 < source_.size() &&
                       IsDigit(source_[pos_ + 1])) {
                isFloat = true;
                ++pos_;
            } else if ((d == 'e' || d == 'E') && pos_ + 1 < source_.size()) {
                std::size_t q = pos_ + 1;
                if (source_[q] == '+' || source_[q] == '-') ++q;
                if (q >= source_.size() || !IsDigit(source_[q])) break;
                isFloat = true;
                pos_ = q;
            } else {
                break;
            }
        }
        text_ = source_.substr(tokenStart_, pos_ - tokenStart_);
        return token_ = isFloat ? toFloat : toInteger;
    }
    ++pos_;
    text_.assign(1, c);
    return token_ = c;
}

// Joins adjacent quoted pieces and character codes until something else follows: `'It''s'#33`
// yields It's! as one token. It starts at the first quote or `#` and sets token_ itself.
void TParser::ReadString() {
    bool wide = false;
    for (;;) {
        if (pos_ >= source_.size()) break;
        const char c = source_[pos_];
        if (c == '\'') {
            ++pos_;
            for (;;) {
                // A quoted piece must close on the line where it opened.
                if (pos_ >= source_.size() || source_[pos_] == '\n' || source_[pos_] == '\r')
                    Error("Invalid string constant");
                const char d = source_[pos_++];
                if (d == '\'') {
                    // The first quote is already consumed; a second one right behind it stands for
                    // a literal quote, otherwise the piece ends.
                    if (pos_ < source_.size() && source_[pos_] == '\'') {
                        ++pos_;
                        text_ += '\'';
                        continue;
                    }
                    break;
                }
                if (static_cast<unsigned char>(d) >= 0x80) wide = true;
                text_ += d;
            }
        } else if (c == '#') {
            ++pos_;
            std::uint32_t code = 0;
            std::size_t digits = 0;
            const bool hex = pos_ < source_.size() && source_[pos_] == '$';
            if (hex) ++pos_;
            while (pos_ < source_.size()) {
                const int v = hex ? HexValue(source_[pos_])
                                  : (IsDigit(source_[pos_]) ? source_[pos_] - '0' : -1);
                if (v < 0) break;
                code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
                // Checked after each digit, so the next multiplication starts from at most
                // 0x10FFFF and cannot overflow 32 bits.
                if (code > 0x10FFFF) Error("Invalid string constant");
                ++pos_;
                ++digits;
            }
            if (digits == 0) Error("Invalid string constant");
            if (code >= 0x80) wide = true;
            AppendUtf8(text_, code);
        } else {
            break;
        }
    }
    token_ = wide ? toWString : toString;
}

std::int64_t TParser::TokenInt() const {
    if (token_ != toInteger) Error("Number expected");
    // strtoll and strtoull set errno on overflow but do not clear it on success, so an old ERANGE
    // would look like a failure.
    errno = 0;
    // strtoll takes a leading '+' and '-'; the tokeniser lets no other sign through.
    char* end = nullptr;
    // Hexadecimal is read as unsigned and reinterpreted, so `$FFFFFFFFFFFFFFFF` gives -1, while
    // decimal text has to fit the signed range.
    long long v = text_[0] == '$'
                      ? static_cast<long long>(std::strtoull(text_.c_str() + 1, &end, 16))
                      : std::strtoll(text_.c_str(), &end, 10);
    if (errno == ERANGE) Error("Integer value out of range");
    return v;
}

double TParser::TokenFloat() const {
    // Integer tokens go through TokenInt, so `$10` gives 16.0 and its range error applies here
    // too.
    if (token_ == toInteger) return static_cast<double>(TokenInt());
    if (token_ != toFloat) Error("Number expected");
    // Locale-independent: the text form always uses a dot.
    const char* first = text_.data() + (text_[0] == '+' ? 1 : 0);
    double v = 0;
    std::from_chars(first, text_.data() + text_.size(), v);
    return v;
}

std::string TParser::TokenComponentIdent() const {
    CheckToken(toSymbol);
    return text_;
}

bool TParser::TokenSymbolIs(const std::string& s) const noexcept {
    return token_ == toSymbol && SameText(text_, s);
}

// The two string kinds satisfy each other, so callers need not care whether the text went beyond
// ASCII.
void TParser::CheckToken(char t) const {
    if (token_ == t || (t == toString && token_ == toWString) ||
        (t == toWString && token_ == toString))
        return;
    // The cases need no break because Error does not return.
    switch (t) {
    case toSymbol:
        Error("Identifier expected");
    case toString:
    case toWString:
        Error("String expected");
    case toInteger:
    case toFloat:
        Error("Number expected");
    default:
        Error(Format("'%s' expected", {std::string(1, t)}));
    }
}

void TParser::CheckTokenSymbol(const std::string& s) const {
    if (!TokenSymbolIs(s)) Error(Format("%s expected", {s}));
}

// Reports the line where the current token starts. HexToBinary scans on without changing it, so a
// bad digit is reported on the line of the opening brace.
void TParser::Error(const std::string& message) const {
    throw EParserError(Format("%s on line %d", {message, tokenLine_}));
}

void TParser::HexToBinary(TStream* stream) {
    CheckToken('{');
    RequireStream(stream);
    std::string bytes;
    int high = -1;
    for (;;) {
        // Blanks and line breaks may stand anywhere between digits, even inside a pair.
        SkipBlanks();
        if (pos_ >= source_.size()) Error("Invalid binary value");
        const char c = source_[pos_++];
        if (c == '}') break;
        const int v = HexValue(c);
        if (v < 0) Error("Invalid binary value");
        // The first digit of a pair waits in high, with -1 meaning none is waiting: `4A` gives 4 *
        // 16 + 10 = 74.
        if (high < 0) {
            high = v;
        } else {
            bytes += static_cast<char>(high * 16 + v);
            high = -1;
        }
    }
    if (high >= 0) Error("Invalid binary value");
    // Written only once the whole block has been decoded, so malformed input leaves the target
    // stream untouched.
    stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    NextToken();
}

} // namespace vcl
