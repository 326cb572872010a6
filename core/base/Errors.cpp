/*
 * Reports caught errors on standard error and formats message text.
 */
#include "core/base/Errors.h"

#include <cstdarg>
#include <cstdio>
#include <iostream>

namespace Base {

void Errors::reportAndRethrow(const std::string& who, const Unknown& caught) {
    writeDiagnostic(who + " failed: " + caught.message());
    // Whatever type was caught, callers receive a Simple without the detail.
    throw Simple(who + " failed");
}

void writeDiagnostic(const std::string& line) {
    std::cerr << line << std::endl;
}

std::string formatString(const char* format, ...) {
    char buffer[2048];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    // A negative length means formatting failed, so the buffer is not used.
    if (length < 0) return {};
    return buffer;
}

}  // namespace Base
