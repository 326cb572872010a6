#pragma once

#include <iostream>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

// Takes every line the game writes to its error stream (std::cerr) while it lives, from any
// thread, so that the soak can print them with its table and count them.
class ErrorLines : private std::streambuf {
public:
    ErrorLines();
    ~ErrorLines() override;
    ErrorLines(const ErrorLines&) = delete;
    ErrorLines& operator=(const ErrorLines&) = delete;

    // The lines completed since the last call.
    std::vector<std::string> take();

private:
    int overflow(int character) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;

    std::streambuf* previous_;
    std::mutex mutex_;
    std::string partial_;
    std::vector<std::string> lines_;
};
