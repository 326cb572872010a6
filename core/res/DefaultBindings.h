#pragma once

class Settings;

namespace Builder {

// The "PC" sections of the sample game: keyboard and mouse in "PC", a game controller in
// "PCJoystick", for every action the engine and the game ask for.
void writeSampleBindings(Settings& settings);

}  // namespace Builder
