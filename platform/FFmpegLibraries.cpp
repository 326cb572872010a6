/*
 * Loads FFmpeg at run time and hands out one shared table of function pointers. The first request
 * starts a worker that opens the libraries and resolves the names; its result, table or error,
 * sits in a shared future on which callers wait.
 */
#include "platform/FFmpegLibraries.h"

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/macros.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
#include <libswscale/version.h>
}

#include <dlfcn.h>

#include <future>
#include <mutex>
#include <type_traits>

namespace Platform {

std::vector<std::string> ffmpegSonames() {
    return {
        "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
        "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
        "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
        "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
        "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
    };
}

std::optional<FFmpeg> loadFFmpeg(const std::vector<std::string>& sonames, std::string& error) {
    std::vector<void*> handles;
    for (const std::string& soname : sonames) {
        // Resolving all symbols now puts the relocation cost and any failure here instead of at a
        // later call. Local scope keeps the names out of the global lookup, so find asks each
        // handle.
        void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            error = "FFmpeg's " + soname + " does not load: " + dlerror();
            return std::nullopt;
        }
        handles.push_back(handle);
    }
    FFmpeg functions;
    const auto find = [&handles](auto& function, const char* name) {
        for (void* handle : handles)
            if (void* found = dlsym(handle, name)) {
                function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(found);
                return true;
            }
        return false;
    };
// Expands once per listed function; the return leaves loadFFmpeg itself at the first missing name.
#define PLATFORM_FFMPEG_FIND(name)                      \
    if (!find(functions.name, #name)) {                 \
        error = "FFmpeg has no function " #name;        \
        return std::nullopt;                            \
    }
    PLATFORM_FFMPEG_FUNCTIONS(PLATFORM_FFMPEG_FIND)
#undef PLATFORM_FFMPEG_FIND
    return functions;
}

namespace {

struct Loaded {
    std::optional<FFmpeg> functions;
    std::string error;
};

std::once_flag started;
std::shared_future<Loaded> loading;

}  // namespace

void startLoadingFFmpeg() {
    // When call_once returns, the future is set, whichever thread set it. That is why ffmpeg calls
    // this before it waits.
    std::call_once(started, [] {
        loading = std::async(std::launch::async, [] {
                      Loaded loaded;
                      loaded.functions = loadFFmpeg(ffmpegSonames(), loaded.error);
                      return loaded;
                  }).share();
    });
}

const FFmpeg* ffmpeg(std::string& error) {
    startLoadingFFmpeg();
    const Loaded& loaded = loading.get();
    if (!loaded.functions) {
        error = loaded.error;
        return nullptr;
    }
    // Points into the future's shared state, which the static above keeps alive, so callers may
    // hold on to it.
    return &*loaded.functions;
}

}  // namespace Platform
