#pragma once

// Switches the sample game's car and its camera off, so that the next frames show the level alone
// from its own "camera" node, which then places the view every frame.
void switchCarOff();
