#pragma once

#include <exception>
#include <string>

namespace Base::Errors {

// Thrown by value, caught by reference to Unknown; each carries one message text.
class Unknown : public std::exception {
public:
    Unknown() : message_("unknown error") {}
    explicit Unknown(std::string message) : message_(std::move(message)) {}

    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

class Simple : public Unknown {
public:
    explicit Simple(std::string message) : Unknown(std::move(message)) {}
};

class ParsingError : public Unknown {
public:
    explicit ParsingError(const std::string& text) : Unknown("Parsing failed: " + text) {}
};

namespace Parsers {

class MissedToken : public ParsingError {
public:
    MissedToken(const std::string& expected, const std::string& found)
        : ParsingError("Missed <" + expected + "> before <" + found + ">") {}
};

}  // namespace Parsers

// The loaders' convention: the caught message goes to the diagnostic stream as
// "<who> failed: <message>", and the caller sees only "<who> failed".
[[noreturn]] void reportAndRethrow(const std::string& who, const Unknown& caught);

}  // namespace Base::Errors

namespace Base {

// The stream loaders report failures on: the process's standard error.
void writeDiagnostic(const std::string& line);

// printf-style formatting; output longer than 2047 characters is truncated.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Base
