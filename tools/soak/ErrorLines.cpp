/*
 * Takes the place of the buffer behind std::cerr and cuts what is written into lines, held under a
 * mutex until take() collects them.
 */
#include "tools/soak/ErrorLines.h"

#include <utility>

ErrorLines::ErrorLines() : previous_(std::cerr.rdbuf(this)) {}

ErrorLines::~ErrorLines() { std::cerr.rdbuf(previous_); }

std::vector<std::string> ErrorLines::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(lines_, {});
}

int ErrorLines::overflow(int character) {
    // Returning eof would signal a failed write.
    if (character == traits_type::eof()) return traits_type::not_eof(character);
    const char c = char(character);
    xsputn(&c, 1);
    return character;
}

std::streamsize ErrorLines::xsputn(const char* text, std::streamsize count) {
    std::lock_guard lock(mutex_);
    for (std::streamsize i = 0; i < count; ++i) {
        // "ab\ncd" completes "ab" and leaves "cd" for the next write.
        if (text[i] == '\n')
            lines_.push_back(std::exchange(partial_, {}));
        else
            partial_ += text[i];
    }
    return count;
}
