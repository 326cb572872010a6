#pragma once

#include "tools/play/ScriptedPlay.h"

#include <functional>
#include <string>

// Marks a moment for a screenshot taken from outside: prints "shot NAME" and holds the last frame
// on the window for two seconds.
void shot(const std::string& name);
// The same without holding the frame, for a game that plays on in real time.
void snap(const std::string& name);

// Plays the real game on the window the settings describe, by a script, with its events pumped
// after every frame and afterFrame, when given, called then too. A failure is printed, named by
// the tool. Returns the exit status: 0 when the script ran to its end, 1 otherwise.
int playOnWindow(const char* tool, const std::function<PlayResult(ScriptedPlay&)>& script,
                 const std::function<void()>& afterFrame = {});
