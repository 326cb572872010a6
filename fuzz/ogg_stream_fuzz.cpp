// An Ogg Vorbis file as the sound system opens a music track ("music\<name>.ogg"): a stream that
// decodes its first buffers through the streamer's file callbacks, then plays, rewinds and goes.
#include "fuzz/support/HarnessEnvironment.h"
#include "fuzz/support/SoundEnvironment.h"
#include "sound/SoundSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HarnessEnvironment<SoundEnvironment> sound;
    writeFileBytes("music/fuzz.ogg", {data, size});
    Sound::SoundSystem& system = sound->system();
    if (Sound::SoundSource* source = system.createSource("fuzz", "music\\fuzz.ogg")) {
        source->play();
        source->update(0.03f);
        source->stop();
    }
    system.removeSource("fuzz");
    return 0;
}
