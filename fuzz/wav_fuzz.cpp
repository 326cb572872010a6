// A WAV file as the sound system opens a sound ("sounds\<name>.wav"): decoded into a buffer of
// its source, played and released.
#include "fuzz/support/HarnessEnvironment.h"
#include "fuzz/support/SoundEnvironment.h"
#include "sound/SoundSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HarnessEnvironment<SoundEnvironment> sound;
    writeFileBytes("sounds/fuzz.wav", {data, size});
    Sound::SoundSystem& system = sound->system();
    if (Sound::SoundSource* source = system.createSource("fuzz", "sounds\\fuzz.wav")) {
        source->play();
        source->getLength();
    }
    system.removeSource("fuzz");
    return 0;
}
