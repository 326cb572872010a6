// The least a program of this kind does before its first frame: SDL2 opens a window with an
// OpenGL 3.3 context, OpenAL opens the default device, one cleared frame is presented. The
// start-up benchmark times the game beside it.
#include <AL/al.h>
#include <AL/alc.h>
#include <SDL.h>

#include <cstdio>

int main(int, char**) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare_start: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window = SDL_CreateWindow("bare_start", SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, 800, 600, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "bare_start: %s\n", SDL_GetError());
        return 1;
    }
    ALCdevice* device = alcOpenDevice(nullptr);
    ALCcontext* sound = device ? alcCreateContext(device, nullptr) : nullptr;
    if (sound) alcMakeContextCurrent(sound);

    using ClearColour = void (*)(float, float, float, float);
    using Clear = void (*)(unsigned);
    auto clearColour = reinterpret_cast<ClearColour>(SDL_GL_GetProcAddress("glClearColor"));
    auto clear = reinterpret_cast<Clear>(SDL_GL_GetProcAddress("glClear"));
    constexpr unsigned colourBufferBit = 0x4000;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {}
    clearColour(0.2f, 0.3f, 0.4f, 1);
    clear(colourBufferBit);
    SDL_GL_SwapWindow(window);
    std::printf("1 frames presented\n");
    std::fflush(stdout);

    if (sound) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(sound);
    }
    if (device) alcCloseDevice(device);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
