#include "core/base/TextParser.h"

#include "core/base/Errors.h"

namespace Base::Parsers {

ClassicLocale::ClassicLocale(std::ios& stream)
    : stream_(stream), saved_(stream.imbue(std::locale::classic())) {}

ClassicLocale::~ClassicLocale() {
    stream_.imbue(saved_);
}

bool isSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

namespace {

// A line end must come within this many characters.
constexpr int maxLineLength = 65534;

}  // namespace

std::istream& expectToken(std::istream& stream, std::string_view token) {
    for (;;) {
        int c = stream.peek();
        if (c == std::char_traits<char>::eof()) {
            stream.setstate(std::ios::eofbit | std::ios::failbit);
            break;
        }
        if (!isSpace(c)) break;
        stream.get();
    }

    std::string found(token.size(), '\0');
    stream.read(found.data(), static_cast<std::streamsize>(found.size()));
    found.resize(static_cast<std::size_t>(stream.gcount()));
    if (found != token) throw Errors::Parsers::MissedToken(std::string(token), found);
    return stream;
}

std::istream& readQuotedString(std::istream& stream, std::string& out) {
    std::string word;
    {
        ClassicLocale classic(stream);
        stream >> word;
    }
    if (word.empty() || word.front() != '"' || word.back() != '"')
        throw Errors::ParsingError("required string in " + quoteString(word));
    out = word.size() == 1 ? std::string() : word.substr(1, word.size() - 2);
    return stream;
}

std::string quoteString(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

void SkipToEof(std::istream& stream) {
    for (int count = 0; count < maxLineLength; ++count) {
        int c = stream.get();
        if (c == std::char_traits<char>::eof() || c == '\n' || c == '\r') return;
    }
    throw Errors::Simple("SkipToEof failed: too long string");
}

std::istream& readVec2(std::istream& stream, Vector2& out) {
    ClassicLocale classic(stream);
    expectToken(stream, Tokens::openParenthesis);
    stream >> out.x;
    expectToken(stream, Tokens::comma);
    stream >> out.y;
    return expectToken(stream, Tokens::closeParenthesis);
}

std::ostream& writeVec2(std::ostream& stream, const Vector2& v) {
    ClassicLocale classic(stream);
    return stream << '(' << v.x << ',' << v.y << ')';
}

}  // namespace Base::Parsers
