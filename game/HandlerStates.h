#pragma once

#include <cstdint>

// The flow's states that the screens' handlers set or test.
namespace HandlerStates {
constexpr int32_t AboutMovie = 2;
constexpr int32_t IntroMovie = 3;
constexpr int32_t Results = 6;
constexpr int32_t TaskBriefing = 9;
constexpr int32_t Garage = 12;
constexpr int32_t StartInfo = 13;
constexpr int32_t MainMenu = 15;
constexpr int32_t GameOver = 16;
constexpr int32_t LoadMenu = 17;
constexpr int32_t SaveMenu = 18;
}  // namespace HandlerStates
