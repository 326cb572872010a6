// The token readers of the text formats, in the order the text itself picks: each step takes one
// character that chooses the reader (and, for a token, which one) and then reads on from there.
#include "core/base/Errors.h"
#include "core/base/TextParser.h"

#include <array>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace Tokens = Base::Parsers::Tokens;
    static constexpr std::array<std::string_view, 9> tokens = {
        Tokens::openBracket,      Tokens::closeBracket, Tokens::openParenthesis,
        Tokens::closeParenthesis, Tokens::openBrace,    Tokens::closeBrace,
        Tokens::equals,           Tokens::semicolon,    Tokens::comma};
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    try {
        for (int choice = text.get(); choice != std::char_traits<char>::eof();
             choice = text.get()) {
            std::string word;
            Vector2 point;
            switch (choice % 4) {
                case 0:
                    Base::Parsers::expectToken(text, tokens[size_t(choice / 4) % tokens.size()]);
                    break;
                case 1: Base::Parsers::readQuotedString(text, word); break;
                case 2: Base::Parsers::SkipToEof(text); break;
                default: Base::Parsers::readVec2(text, point); break;
            }
            if (!text) text.clear();
        }
    } catch (const Base::Errors::Unknown&) {
    }
    return 0;
}
