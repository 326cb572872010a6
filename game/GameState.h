#pragma once

#include <cstdint>

// The game flow's states, kept in `Game::state`; any other value does nothing.
enum GameState : int32_t {
    Startup = 0,
    LogoMovie = 1,
    AboutMovie = 2,
    IntroMovie = 3,
    LevelStarted = 4,
    Driving = 5,
    Results = 6,
    PassengerFine = 7,
    TrafficFine = 8,
    TaskBriefing = 9,
    FuelStation = 10,
    EvacuationPrompt = 11,
    InGarage = 12,
    StartInfo = 13,
    LevelLoading = 14,
    MainMenu = 15,
    GameOver = 16,
    LoadMenu = 17,
    SaveMenu = 18,
};
