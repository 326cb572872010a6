#pragma once

class Settings;

// The default input bindings, "PC" sections as the input map reads them: keyboard and mouse in
// "PC", a game controller in "PCJoystick", for every action the engine and the game ask for.
void setDefaultBindings(Settings& settings);
