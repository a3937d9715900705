#pragma once
// The tokeniser of the framework's text form of components (unit "Classes").

#include "vcl/ObjectRef.h"
#include "vcl/Streams.h"

#include <cstdint>
#include <string>

namespace vcl {

VCL_DECLARE_EXCEPTION(EParserError, Exception)

/// Token kinds that are not a character of their own.
inline constexpr char toEOF = '\0';     ///< end of the text
inline constexpr char toSymbol = '\1';  ///< an identifier (dotted parts included: `Font.Style`)
inline constexpr char toString = '\2';  ///< a string constant
inline constexpr char toInteger = '\3'; ///< an integer (decimal, or hexadecimal after `$`)
inline constexpr char toFloat = '\4';   ///< a number with a fraction or an exponent
inline constexpr char toWString = '\5'; ///< a string constant with characters beyond ASCII

/// Splits the text form into tokens: identifiers (letters, digits, `_` and
/// dots, not starting with a digit), strings (quoted pieces with `''` for a
/// quote, and `#nn` / `#$hh` character codes, adjacent pieces joining into
/// one string; codes above 127 become UTF-8, bytes inside quotes are kept
/// as they are), integers and floats (a leading `-` belongs to the number),
/// and any other character as a token of its own. Errors raise EParserError
/// "<message> on line <n>".
///
/// The parser reads the rest of the stream when it is made; when it goes,
/// it moves the stream back to the start of the token it stopped at (or
/// leaves it alone when the stream has been freed meanwhile).
class TParser : public TObject {
    VCL_DECLARE_CLASS(TParser)
public:
    /// A parser over `stream` from its position, at the first token, reading
    /// it in pieces of `bufSize` bytes (a size below 1 reads 4096). A null
    /// stream raises EArgumentException.
    explicit TParser(TStream* stream, int bufSize = 4096);
    /// Moves the stream back to the current token.
    ~TParser() override;

    /// Moves to the next token and returns its kind.
    char NextToken();
    /// The kind of the current token (`toSymbol`…, or the character itself).
    char Token() const noexcept { return token_; }
    /// The current token's text: an identifier as written, a string's value,
    /// a number's digits, or the character.
    const std::string& TokenString() const noexcept { return text_; }
    /// The same for a string with characters beyond ASCII.
    const std::string& TokenWideString() const noexcept { return text_; }
    /// The current integer; EParserError when the token is none.
    std::int64_t TokenInt() const;
    /// The current number (integer or float); EParserError when the token is none.
    double TokenFloat() const;
    /// The current identifier, dotted parts included; EParserError "Identifier expected".
    std::string TokenComponentIdent() const;
    /// True when the current token is the identifier `s` (ASCII case ignored).
    bool TokenSymbolIs(const std::string& s) const noexcept;

    /// Raises unless the current token is of kind `t` ("Identifier expected",
    /// "String expected", "Number expected" or "'c' expected").
    void CheckToken(char t) const;
    /// Raises "<s> expected" unless the current token is the identifier `s`.
    void CheckTokenSymbol(const std::string& s) const;
    /// Raises EParserError "<message> on line <line>".
    [[noreturn]] void Error(const std::string& message) const;

    /// At a `{` token: decodes the hexadecimal digits up to `}` into `stream`
    /// and moves to the token after; odd or bad digits raise "Invalid binary value".
    void HexToBinary(TStream* stream);

    /// The line (from 1) of the current token.
    int SourceLine() const noexcept { return tokenLine_; }
    /// Offset of the current token from where the parser started.
    std::int64_t SourcePos() const noexcept { return static_cast<std::int64_t>(tokenStart_); }

private:
    void SkipBlanks();
    void ReadString();

    TObjectRef<TStream> stream_;
    std::int64_t origin_ = 0;
    std::string source_;
    std::size_t pos_ = 0;
    std::size_t tokenStart_ = 0;
    int line_ = 1;
    int tokenLine_ = 1;
    char token_ = toEOF;
    std::string text_;
};

} // namespace vcl
