#pragma once

class CarHUD;

// The overlay's speed and gear readouts and the timer box, as the HUD's next draw pass sets them.
// The interface draws the overlay before that pass, so a level's first frame would otherwise show
// the screen's placeholders or what the last game left there.
void showHudReadouts(const CarHUD& hud);
