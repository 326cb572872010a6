/*
 * Logs input events of all kinds in one list in the order they arrive, so that a test can check
 * their sequence as well as their values. Nothing here empties the list between steps.
 */
#pragma once

#include "app/CONTROLListener.h"

#include <string>
#include <vector>

// Writes every event it receives as a line: "char 1092", "down 1", "up 2", "move 10,20".
class RecordingControlListener : public CONTROLListener {
public:
    void onChar(int32_t character) override { log.push_back("char " + std::to_string(character)); }
    void onMouseDown(int32_t button) override { log.push_back("down " + std::to_string(button)); }
    void onMouseUp(int32_t button) override { log.push_back("up " + std::to_string(button)); }
    void onMouseMove(int32_t x, int32_t y) override {
        log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    }
    std::vector<std::string> log;
};
