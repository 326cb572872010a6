/*
 * Pins the exact texts carried by the error classes, catching them through their base class, and
 * the output of the formatting helper.
 */
#include "core/base/Errors.h"

#include <gtest/gtest.h>

#include <string>

using namespace Base::Errors;

TEST(Errors, MessagesAreExact) {
    EXPECT_EQ(Unknown().message(), "unknown error");
    EXPECT_EQ(Simple("disk on fire").message(), "disk on fire");
    EXPECT_EQ(ParsingError("bad").message(), "Parsing failed: bad");
    // The token error is a parsing error too, so its own text comes after the same prefix as in
    // the line above.
    EXPECT_EQ(Parsers::MissedToken("(", "[").message(), "Parsing failed: Missed <(> before <[>");
}

TEST(Errors, DerivedErrorsAreCaughtAsUnknown) {
    try {
        throw Parsers::MissedToken("a", "b");
    } catch (const Unknown& error) {
        EXPECT_EQ(std::string(error.what()), "Parsing failed: Missed <a> before <b>");
    }
}

TEST(Errors, RethrowKeepsTheCaughtMessageOnTheDiagnosticStreamOnly) {
    testing::internal::CaptureStderr();
    try {
        // The cause "no host" goes to the diagnostic stream, while the exception that arrives
        // below names just the step that failed.
        Base::Errors::reportAndRethrow("PDDInit", Simple("no host"));
    } catch (const Simple& error) {
        EXPECT_EQ(error.message(), "PDDInit failed");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "PDDInit failed: no host\n");
}

TEST(Errors, FormatStringFormatsAndTruncatesLongOutput) {
    EXPECT_EQ(Base::formatString("%d : 0%d", 12, 5), "12 : 05");
    EXPECT_EQ(Base::formatString("name: [%s] pos(%g,%g) size(%g,%g)", "ok", 1.5, 2.0, 3.0, 4.25),
              "name: [ok] pos(1.5,2) size(3,4.25)");
    std::string longText(5000, 'x');
    // Output past 2047 characters is dropped without an error: of the 5000 given, the first 2047
    // remain.
    EXPECT_EQ(Base::formatString("%s", longText.c_str()), std::string(2047, 'x'));
}
