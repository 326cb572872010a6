#pragma once

// A cut to another scene (the showroom, the street): the eye starts again in the new light, the
// new scene's first frame measured before it is shown, rather than adapting from the old scene's.
void restartEyeAdaptation();
