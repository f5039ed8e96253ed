#pragma once

// Runs the test program that takes the display's clipboard and never answers for it (a hung
// program: `asked()` waits until it was asked), or, given a text to trickle, sends it one byte
// every 4 s (announcing `announced` bytes for the transfer when that is not 0), for as long as the
// record lives.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

extern char** environ;

namespace kelvo::testing {

class SilentClipboardOwner {
public:
    // Starts the program and waits until it holds the clipboard; `owns()` tells whether it does.
    explicit SilentClipboardOwner(const char* trickled = nullptr, std::uint32_t announced = 0) {
        int pipe[2];
        if (::pipe(pipe) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipe[0]);
        const std::string bytes = std::to_string(announced);
        char* argv[] = {const_cast<char*>(KELVO_SILENT_CLIPBOARD_OWNER),
                        const_cast<char*>(trickled != nullptr ? "trickle" : nullptr), const_cast<char*>(trickled),
                        const_cast<char*>(trickled != nullptr && announced != 0 ? bytes.c_str() : nullptr), nullptr};
        if (posix_spawn(&pid_, KELVO_SILENT_CLIPBOARD_OWNER, &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        char said[16] = {};
        std::size_t got = 0;
        for (ssize_t n; pid_ > 0 && got < 6 && (n = ::read(pipe[0], said + got, 6 - got)) > 0;) {
            got += static_cast<std::size_t>(n);
        }
        said_ = pipe[0];
        owns_ = std::string(said, got) == "owner\n";
    }
    ~SilentClipboardOwner() {
        ::close(said_);
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    SilentClipboardOwner(const SilentClipboardOwner&) = delete;
    SilentClipboardOwner& operator=(const SilentClipboardOwner&) = delete;

    [[nodiscard]] bool owns() const { return owns_; }

    // Waits until the silent owner was asked for the clipboard, for a minute at most: whether it was.
    [[nodiscard]] bool asked() {
        char said[6] = {};
        std::size_t got = 0;
        pollfd readable{said_, POLLIN, 0};
        while (got < sizeof said && ::poll(&readable, 1, 60'000) == 1) {
            const ssize_t n = ::read(said_, said + got, sizeof said - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        return std::string(said, got) == "asked\n";
    }

private:
    int said_ = -1;
    pid_t pid_ = -1;
    bool owns_ = false;
};

}  // namespace kelvo::testing
