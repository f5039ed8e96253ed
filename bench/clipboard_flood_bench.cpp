// A program that floods the clipboard's owner with requests, side by side with the owner taking
// them in (run under a display: `xvfb-run -a`). The flooding program is a child process that asks
// the clipboard's owner for TARGETS from one window as fast as it can, reading nothing, as a
// broken clipboard keeper in a loop does. Reported as counters:
//   OwnerServesAFlood   the owner's own connection and thread, offering a text, with the flood
//                       running for the benchmark's time: the requests a second the flooding
//                       program had the display server make (each one an event for the owner),
//                       and the events a second the owner's thread took in, in the same seconds
//                       (the owner keeps up where the two are alike, and the server's queue for it
//                       stays short)
//   OwnerTakesAFlood    the owner's own work for each event taken in, without the socket: a
//                       flood's requests, past their window's budget, one after another
//
//   xvfb-run -a build/release/bench/clipboard_flood_bench

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/standin/gtk/selection_owner_state.hpp"

namespace {

using namespace kelvo::standin;
using Clock = std::chrono::steady_clock;

std::uint32_t internAtom(xcb_connection_t* xcb, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        xcb, xcb_intern_atom(xcb, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const std::uint32_t atom = reply != nullptr ? reply->atom : 0;
    std::free(reply);
    return atom;
}

// The flooding program: asks until it is ended, then writes how many of its requests the server
// took, and in how many seconds, to `told`.
void flood(int told) {
    xcb_connection_t* xcb = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(xcb) != 0) ::_exit(1);
    const xcb_window_t window = xcb_generate_id(xcb);
    xcb_create_window(xcb, 0, window, xcb_setup_roots_iterator(xcb_get_setup(xcb)).data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, 0, 0, nullptr);
    const std::uint32_t clipboard = internAtom(xcb, "CLIPBOARD");
    const std::uint32_t targets = internAtom(xcb, "TARGETS");
    const std::uint32_t property = internAtom(xcb, "KELVO_FLOOD");
    sigset_t ended;
    sigemptyset(&ended);
    sigaddset(&ended, SIGTERM);
    const Clock::time_point begun = Clock::now();
    double asked = 0;
    for (timespec none{};;) {
        for (int i = 0; i < 1024; ++i)
            xcb_convert_selection(xcb, window, clipboard, targets, property, XCB_CURRENT_TIME);
        asked += 1024;
        xcb_flush(xcb);
        // What the owner answers is never read, as a broken keeper does; the connection's buffer
        // is let go of now and then.
        while (xcb_generic_event_t* event = xcb_poll_for_event(xcb)) std::free(event);
        if (sigtimedwait(&ended, nullptr, &none) == SIGTERM || xcb_connection_has_error(xcb) != 0) break;
    }
    // Once this comes back, the server has taken every request.
    std::free(xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr));
    const double figures[2] = {asked, std::chrono::duration<double>(Clock::now() - begun).count()};
    [[maybe_unused]] const ssize_t written = ::write(told, figures, sizeof figures);
    ::_exit(0);
}

struct Flood {
    Flood() {
        int pipe[2] = {-1, -1};
        if (::pipe(pipe) != 0) return;
        // SIGTERM waits for the child's sigtimedwait.
        sigset_t ended;
        sigset_t before;
        sigemptyset(&ended);
        sigaddset(&ended, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &ended, &before);
        pid = ::fork();
        if (pid == 0) {
            ::close(pipe[0]);
            flood(pipe[1]);
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        ::close(pipe[1]);
        told = pipe[0];
    }
    // The requests the server took, and the seconds they took.
    std::array<double, 2> end() {
        std::array<double, 2> figures{0, 1};
        if (pid <= 0) return figures;
        ::kill(pid, SIGTERM);
        if (::read(told, figures.data(), sizeof figures) != sizeof figures) figures = {0, 1};
        ::waitpid(pid, nullptr, 0);
        ::close(told);
        pid = -1;
        return figures;
    }
    ~Flood() { end(); }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

    pid_t pid = -1;
    int told = -1;
};

// An owner on a connection of its own offering a short text, as the editor's copy does, its thread
// serving it.
struct Owner {
    Owner() {
        xcb_connection_t* xcb = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(xcb) != 0 || !openWire(owner.wire, nullptr)) {
            xcb_disconnect(xcb);
            return;
        }
        owner.atoms = {internAtom(xcb, "CLIPBOARD"),
                       internAtom(xcb, "TARGETS"),
                       internAtom(xcb, "INCR"),
                       internAtom(xcb, "UTF8_STRING"),
                       internAtom(xcb, "text/plain;charset=utf-8"),
                       internAtom(xcb, "COMPOUND_TEXT"),
                       internAtom(xcb, "TEXT"),
                       internAtom(xcb, "TIMESTAMP"),
                       internAtom(xcb, "KELVO_SELECTION_TIME")};
        xcb_disconnect(xcb);
        owner.window = newWireId(owner.wire);
        createInputWindow(owner.wire, owner.window, x11::kPropertyChangeMask);
        auto text = std::make_unique<GtkOfferedText>();
        text->serial = 1;
        text->utf8 = std::make_shared<const std::string>("the copy");
        owner.offered = std::move(text);
        setSelectionOwner(owner.wire, owner.window, owner.atoms.clipboard, 0);
        open = startOwnerThread(owner);
        OwnerHold hold(owner);
        flushOwner(owner, hold);
    }
    ~Owner() {
        if (open) stopOwnerThread(owner);
        closeWire(owner.wire);
    }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

    std::uint64_t taken() {
        std::lock_guard<std::mutex> held(owner.lock);
        return owner.recordsTaken;
    }

    GtkSelectionOwner owner;
    bool open = false;
};

void OwnerServesAFlood(benchmark::State& state) {
    Owner owner;
    if (!owner.open) {
        state.SkipWithError("no display (run under xvfb-run -a)");
        return;
    }
    std::uint64_t taken = 0;
    double asked = 0;
    double seconds = 0;
    for (auto _ : state) {
        const std::uint64_t before = owner.taken();
        Flood flood;
        ::usleep(static_cast<useconds_t>(state.range(0) * 1000));
        const std::array<double, 2> figures = flood.end();
        // What the server made of the last requests comes a moment after they were taken.
        ::usleep(100'000);
        taken += owner.taken() - before;
        asked += figures[0];
        seconds += figures[1];
    }
    state.counters["flood_requests_per_s"] = asked / seconds;
    state.counters["owner_events_per_s"] = static_cast<double>(taken) / seconds;
}
BENCHMARK(OwnerServesAFlood)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

void OwnerTakesAFlood(benchmark::State& state) {
    GtkSelectionOwner owner;
    owner.window = 0x200001;
    owner.wire.idBase = 0x200000;
    owner.wire.idMask = 0x1FFFFF;
    owner.wire.root = 0x3A5;
    owner.offered = std::make_unique<GtkOfferedText>();
    // A request of another program's window, as the server sends it.
    std::array<std::uint8_t, 32> request{};
    request[0] = x11::kSelectionRequest;
    const std::uint32_t fields[] = {0, owner.window, 0x400001, 1, 2, 3};
    std::memcpy(request.data() + 4, fields, sizeof fields);
    std::vector<std::uint8_t> burst(8192 * request.size());
    for (std::size_t at = 0; at < burst.size(); at += request.size()) {
        std::memcpy(burst.data() + at, request.data(), request.size());
    }
    std::int64_t now = 1'000'000;
    for (auto _ : state) {
        for (std::size_t at = 0; at < burst.size(); at += request.size()) takeOwnerRecord(owner, &burst[at], now);
        // (The requests made meanwhile, watches of the window, are not sent here.)
        owner.wire.out.clear();
        now += 10;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(burst.size() / request.size()));
}
BENCHMARK(OwnerTakesAFlood);

}  // namespace

BENCHMARK_MAIN();
