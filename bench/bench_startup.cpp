// Start-up: the game run to its first presented frame, and a bare SDL2 + OpenGL + OpenAL program
// to its own, each started fresh the same number of times, in turns; prints the median wall
// time and the peak memory of each, and the ratio of the medians. The game's first frame is its
// window shown cleared, before its packs load; its first frame of the game (the logo) is timed
// beside it.
//   bench_startup [RUNS]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
    double seconds = 0;        // to the first presented frame
    double frameSeconds = 0;   // to the end of the frames asked for
    double exitSeconds = 0;    // to the end of the program
    double peakMiB = 0;
    double framePeakMiB = 0;  // up to the end of the frames asked for
};

// The peak resident memory of a running process so far; 0 where the system does not say.
double peakMiBSoFar(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024;
    return 0;
}

// Runs the program in the folder to its end, its error output kept in the log. The times are
// taken when it says on its output that its window is shown ("window shown", said by the game
// alone) and that its frames are presented ("frames presented"): what it does after, its
// shutdown, is no part of the start-up. A program that says nothing of its window has its frames
// as its first. Exits the benchmark when it fails or never says.
Run runOnce(const std::string& program, const std::vector<std::string>& arguments,
            const std::filesystem::path& folder, const std::filesystem::path& log) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int output[2];
    if (pipe(output) != 0) {
        std::fprintf(stderr, "bench_startup: no pipe for the output of %s\n", program.c_str());
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int error = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    if (error != 0) {
        std::fprintf(stderr, "bench_startup: cannot start %s\n", program.c_str());
        std::exit(1);
    }
    std::string said;
    std::optional<std::chrono::duration<double>> shown, presented;
    double framePeakMiB = 0;
    char block[4096];
    for (ssize_t got; (got = read(output[0], block, sizeof block)) > 0;) {
        said.append(block, size_t(got));
        const auto now = std::chrono::steady_clock::now();
        if (!shown && said.find("window shown") != std::string::npos) shown = now - start;
        if (!presented && said.find("frames presented") != std::string::npos) {
            presented = now - start;
            framePeakMiB = peakMiBSoFar(child);
        }
    }
    close(output[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const std::chrono::duration<double> ended = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !presented) {
        std::fprintf(stderr, "bench_startup: %s failed%s; its output:\n%s(errors in %s)\n",
                     program.c_str(), presented ? "" : " to present a frame", said.c_str(),
                     log.c_str());
        std::exit(1);
    }
    return {shown.value_or(*presented).count(), presented->count(), ended.count(),
            double(usage.ru_maxrss) / 1024, framePeakMiB};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    // Without a display both draw off screen; the game writes its settings back, so it runs in
    // a copy of the sample folder.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench_startup." + std::to_string(getpid()));
    std::filesystem::copy(SAMPLE_GAME_FOLDER, folder, std::filesystem::copy_options::recursive);
    const std::filesystem::path log = folder.string() + ".log";

    std::vector<double> game, gameFrame, bare, gameExit, gameMiB, gameFrameMiB, bareMiB;
    for (int i = 0; i < runs; ++i) {
        const Run g = runOnce(GAME_PROGRAM, {"--frames", "1"}, folder, log);
        const Run b = runOnce(BARE_PROGRAM, {}, folder, log);
        game.push_back(g.seconds);
        gameFrame.push_back(g.frameSeconds);
        gameExit.push_back(g.exitSeconds);
        gameMiB.push_back(g.peakMiB);
        gameFrameMiB.push_back(g.framePeakMiB);
        bare.push_back(b.seconds);
        bareMiB.push_back(b.peakMiB);
    }
    std::filesystem::remove_all(folder);
    std::filesystem::remove(log);

    double load[1] = {0};
    getloadavg(load, 1);
    std::printf("start-up to the first presented frame, median of %d runs each (load %.1f)\n",
                runs, load[0]);
    std::printf("  game  %8.1f ms             (its window shown cleared)\n",
                median(game) * 1000);
    std::printf("        %8.1f ms  %7.1f MiB peak to its first frame of the game (the logo)\n",
                median(gameFrame) * 1000, median(gameFrameMiB));
    std::printf("        %8.1f ms  %7.1f MiB peak to its end, the level loaded\n",
                median(gameExit) * 1000, median(gameMiB));
    std::printf("  bare  %8.1f ms  %7.1f MiB peak\n", median(bare) * 1000, median(bareMiB));
    std::printf("game / bare: %.3f; first frame of the game / bare: %.3f (%.1f MiB more)\n",
                median(game) / median(bare), median(gameFrame) / median(bare),
                median(gameFrameMiB) - median(bareMiB));
    return 0;
}
