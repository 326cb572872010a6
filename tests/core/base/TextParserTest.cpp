/*
 * Checks the reading of bracketed vectors, single tokens, quoted strings and line skips from text
 * streams, and the writing of vectors and quoted strings. Tables of cases feed a
 * std::istringstream to one function and compare the value or the exact error text, which names
 * both the wanted token and what stood in its place. A comma-decimal locale is imbued to show that
 * the number format doesn't follow the stream.
 */
#include "core/base/Errors.h"
#include "core/base/TextParser.h"

#include <gtest/gtest.h>

#include <locale>
#include <sstream>
#include <string>

using namespace Base::Parsers;
using Base::Errors::ParsingError;
using Base::Errors::Simple;
using Base::Errors::Parsers::MissedToken;

namespace {

// A locale that writes 1234.5 as "1.234,5": what a process in many countries would get.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The string holds the character with the value 3, not the digit, and means groups of three
    // digits.
    std::string do_grouping() const override { return "\3"; }
};

std::locale commaDecimalLocale() {
    // The locale owns the facet and deletes it with its last copy, so no delete is needed here.
    return std::locale(std::locale::classic(), new CommaDecimal);
}

// Returns the message of an Error or of a type derived from it; other exceptions pass through and
// fail the test. The text for a missing exception matches none of the expected messages, so that
// case fails the comparison too.
template <typename Error, typename Action>
std::string messageOf(Action action) {
    try {
        action();
    } catch (const Error& error) {
        return error.message();
    }
    return "nothing thrown";
}

}  // namespace

TEST(TextParser, ReadVec2AcceptsBlanksAroundTokens) {
    struct Case {
        const char* text;
        float x, y;
    } cases[] = {
        {"(1,2)", 1, 2},
        {"( 1 , 2 )", 1, 2},
        {"(1, 2)", 1, 2},
        {"\n(\t-1.5e2,0.25 )", -150, 0.25f},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        Vector2 v;
        readVec2(in, v);
        EXPECT_EQ(v.x, c.x) << c.text;
        EXPECT_EQ(v.y, c.y) << c.text;
    }
}

TEST(TextParser, Vec2UsesTheClassicLocaleWhateverTheStreamHas) {
    std::ostringstream out;
    // With a decimal comma the output would be ambiguous as well, since a comma also separates the
    // two components.
    out.imbue(commaDecimalLocale());
    writeVec2(out, {1, 2});
    writeVec2(out, {1234.5f, -0.25f});
    EXPECT_EQ(out.str(), "(1,2)(1234.5,-0.25)");

    std::istringstream in("(1234.5, 7)");
    in.imbue(commaDecimalLocale());
    Vector2 v;
    readVec2(in, v);
    EXPECT_EQ(v.x, 1234.5f);
    EXPECT_EQ(v.y, 7);
    // The caller's locale is back.
    EXPECT_EQ(std::use_facet<std::numpunct<char>>(in.getloc()).decimal_point(), ',');
}

TEST(TextParser, MissingTokensNameWhatWasFound) {
    struct Case {
        const char* text;
        std::string_view token;
        const char* message;
    } cases[] = {
        {"]", Tokens::closeParenthesis, "Parsing failed: Missed <)> before <]>"},
        {"  \n ", Tokens::openBrace, "Parsing failed: Missed <{> before <>"},  // end of text
        {"", Tokens::equals, "Parsing failed: Missed <=> before <>"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        EXPECT_EQ(messageOf<MissedToken>([&] { expectToken(in, c.token); }), c.message) << c.text;
    }

    std::istringstream atEnd("  ");
    EXPECT_THROW(expectToken(atEnd, Tokens::semicolon), MissedToken);
    // Looking for a token at the end of the text leaves both flags set, so later reads from this
    // stream fail until they are cleared.
    EXPECT_TRUE(atEnd.eof());
    EXPECT_TRUE(atEnd.fail());

    std::istringstream fine(" \t[x");
    expectToken(fine, Tokens::openBracket);
    // Blanks before the token are skipped, but nothing after it is consumed.
    EXPECT_EQ(fine.get(), 'x');
}

TEST(TextParser, ABadNumberInVec2FailsAtTheNextToken) {
    // A failed number sets the stream's failbit and later reads get nothing, so "(x, 2)" reports
    // an empty find where the comma was wanted, not the x. In "(1; 2)" the number is fine and the
    // semicolon itself is reported.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"(x, 2)", "Parsing failed: Missed <,> before <>"},
        {"(1; 2)", "Parsing failed: Missed <,> before <;>"},
        {"(1, 2", "Parsing failed: Missed <)> before <>"},
        {"[1, 2]", "Parsing failed: Missed <(> before <[>"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        Vector2 v;
        EXPECT_EQ(messageOf<MissedToken>([&] { readVec2(in, v); }), c.message) << c.text;
    }
}

TEST(TextParser, QuotedStrings) {
    // A lone quote mark serves as both the opening and the closing one and gives an empty string.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"\"ab\"", "ab"},
        {"\"\"", ""},
        {"\"", ""},
        {"  \"name\" rest", "name"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        // The starting text shows that an empty result really overwrites the target.
        std::string out = "unchanged";
        readQuotedString(in, out);
        EXPECT_EQ(out, c.expected) << c.text;
    }

    // The input is taken as one word up to a blank, and the message repeats that word. For "a b"
    // in quotes the word is the opening quote and the a, which has no closing quote.
    struct Failure {
        const char* text;
        const char* message;
    } failures[] = {
        {"abc", "Parsing failed: required string in \"abc\""},
        {"\"a b\"", "Parsing failed: required string in \"\"a\""},  // no blanks inside quotes
        {"ab\"", "Parsing failed: required string in \"ab\"\""},
        {"", "Parsing failed: required string in \"\""},  // end of text
    };
    for (const Failure& f : failures) {
        std::istringstream in(f.text);
        std::string out;
        EXPECT_EQ(messageOf<ParsingError>([&] { readQuotedString(in, out); }), f.message) << f.text;
    }

    EXPECT_EQ(quoteString("ab"), "\"ab\"");
}

TEST(TextParser, SkipToEofSkipsOneLine) {
    struct Case {
        std::string text;
        // An int, because get() returns the end-of-file value as an int outside the range of
        // characters.
        int next;  // the character read after the skip
    } cases[] = {
        {"rest of line\nnext", 'n'},
        {"dos line\r\nnext", '\n'},  // only the first line-end character goes
        {std::string(65533, 'a') + "\nz", 'z'},
        {"no line end", std::char_traits<char>::eof()},  // the end of the text ends the skip
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        SkipToEof(in);
        EXPECT_EQ(in.get(), c.next) << c.text.substr(0, 20);
    }
}

TEST(TextParser, SkipToEofRefusesOverlongLines) {
    // 65534 is the first length refused: 65533 characters before the line end still pass in the
    // test above. The larger length shows that the error doesn't depend on hitting the limit
    // exactly.
    for (std::size_t length : {std::size_t{65534}, std::size_t{100000}}) {
        std::istringstream in(std::string(length, 'a') + "\n");
        EXPECT_EQ(messageOf<Simple>([&] { SkipToEof(in); }), "SkipToEof failed: too long string");
    }
}
