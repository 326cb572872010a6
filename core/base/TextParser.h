#pragma once

#include "core/base/Vector2.h"

#include <istream>
#include <locale>
#include <ostream>
#include <string>
#include <string_view>

// Token-level helpers for the engine's text formats. They read and write in the classic "C"
// locale whatever locale the stream or the process has, and report malformed text with the
// parsing errors of core/base/Errors.h.
namespace Base::Parsers {

namespace Tokens {
inline constexpr std::string_view openBracket = "[";
inline constexpr std::string_view closeBracket = "]";
inline constexpr std::string_view openParenthesis = "(";
inline constexpr std::string_view closeParenthesis = ")";
inline constexpr std::string_view openBrace = "{";
inline constexpr std::string_view closeBrace = "}";
inline constexpr std::string_view equals = "=";
inline constexpr std::string_view semicolon = ";";
inline constexpr std::string_view comma = ",";
}  // namespace Tokens

// Puts the classic locale on a stream for the length of a scope, so that numbers and white
// space read and write the same whatever locale the process runs in.
class ClassicLocale {
public:
    explicit ClassicLocale(std::ios& stream);
    ~ClassicLocale();
    ClassicLocale(const ClassicLocale&) = delete;
    ClassicLocale& operator=(const ClassicLocale&) = delete;

private:
    std::ios& stream_;
    std::locale saved_;
};

// The white space that separates words and tokens: blank, tab, line and page ends.
bool isSpace(int c);

// Skips white space and reads exactly the token; throws Errors::Parsers::MissedToken with what
// was read instead.
std::istream& expectToken(std::istream& stream, std::string_view token);

// One white-space-delimited word that must begin and end with a double quote; the result is
// the word without them. Throws Errors::ParsingError otherwise.
std::istream& readQuotedString(std::istream& stream, std::string& out);

std::string quoteString(std::string_view text);

// Skips the rest of the line, its '\n' or '\r' included; stops at the end of the text. Throws
// Errors::Simple when no line end comes within 65534 characters.
void SkipToEof(std::istream& stream);

// "(x, y)", blanks allowed around every token.
std::istream& readVec2(std::istream& stream, Vector2& out);
// "(x,y)" without blanks.
std::ostream& writeVec2(std::ostream& stream, const Vector2& v);

}  // namespace Base::Parsers
