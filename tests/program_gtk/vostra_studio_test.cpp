// The bundled program on the virtual display, as a user starts it: a fresh home folder, no
// settings. Its window, trace log and window-state file are looked at from outside.

#include <gtest/gtest.h>

#include <poll.h>
#include <sched.h>
#include <spawn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "program/program_run.hpp"
#include "support/instrumented.hpp"
#include "support/silent_clipboard_owner.hpp"

// After every other header: Xlib defines macros (None, Status, ...) that clash with their names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

namespace kelvo {
namespace {

using namespace std::chrono_literals;

using testing::kInstrumented;

// A shown window's own size, and the widest it can be on the screen: a window manager puts a frame
// of its own around it and fits the frame to the screen (_NET_FRAME_EXTENTS tells how wide the
// frame's sides are).
struct WindowSize {
    int width = 0;
    int height = 0;
    int widest = 0;
};

// Hands `use` a window property's value and its item count while it is read; nothing when the
// window has no such property.
template <typename Use>
void withProperty(Display* display, Window window, Atom atom, Atom type, long longs, Use&& use) {
    Atom actualType = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(display, window, atom, 0, longs, False, type, &actualType, &format, &items, &after,
                           &value) == Success &&
        value != nullptr) {
        use(value, items);
        XFree(value);
    }
}

// The top-level windows of every client on the display, however they are parented: those the
// window manager lists (_NET_CLIENT_LIST) when one runs, which has put each in a frame of its own;
// without one, the windows of the tree that carry a process id (_NET_WM_PID), found from the root
// down (the root's own children, then).
std::vector<Window> clientWindows(Display* display) {
    const Window root = DefaultRootWindow(display);
    std::vector<Window> windows;
    bool listed = false;
    withProperty(display, root, XInternAtom(display, "_NET_CLIENT_LIST", False), XA_WINDOW, 1 << 16,
                 [&](unsigned char* value, unsigned long items) {
                     // Xlib hands each 32-bit item back as a long.
                     const auto* listedWindows = reinterpret_cast<const unsigned long*>(value);
                     windows.assign(listedWindows, listedWindows + items);
                     listed = true;
                 });
    if (listed) return windows;
    const Atom netWmPid = XInternAtom(display, "_NET_WM_PID", False);
    std::vector<Window> pending{root};
    while (!pending.empty()) {
        Window at = pending.back();
        pending.pop_back();
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        Window treeRoot = 0;
        if (XQueryTree(display, at, &treeRoot, &parent, &children, &count) == 0) continue;
        for (unsigned int i = 0; i < count; ++i) {
            bool client = false;
            withProperty(display, children[i], netWmPid, XA_CARDINAL, 1,
                         [&](unsigned char*, unsigned long items) { client = items == 1; });
            (client ? windows : pending).push_back(children[i]);
        }
        if (children != nullptr) XFree(children);
    }
    return windows;
}

// Calls `use` with each shown top-level window of the process `pid` (_NET_WM_PID) titled `title`
// (_NET_WM_NAME; any title when it is empty) until it answers true. Other tests' windows on the
// display may bear the title.
template <typename Use>
void forShownWindowsOf(pid_t pid, std::string_view title, Use&& use) {
    // A window may go between the listing and the questions about it, while the program starts:
    // the error that answers then must not end the test (Xlib's own handler would exit).
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display) return;
    const Atom name = XInternAtom(display.get(), "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display.get(), "UTF8_STRING", False);
    const Atom netWmPid = XInternAtom(display.get(), "_NET_WM_PID", False);
    for (Window window : clientWindows(display.get())) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display.get(), window, &attributes) == 0) continue;
        // The toolkit's own windows (pop-ups, input-only windows) may carry the process id too,
        // but are no window a user sees.
        if (attributes.map_state != IsViewable || attributes.override_redirect || attributes.c_class != InputOutput)
            continue;
        bool ours = false;
        withProperty(display.get(), window, netWmPid, XA_CARDINAL, 1, [&](unsigned char* value, unsigned long) {
            ours = static_cast<pid_t>(*reinterpret_cast<const unsigned long*>(value)) == pid;
        });
        bool titled = title.empty();
        if (!titled)
            withProperty(display.get(), window, name, utf8, 256, [&](unsigned char* value, unsigned long items) {
                titled = std::string_view(reinterpret_cast<char*>(value), items) == title;
            });
        if (ours && titled && use(display.get(), window, attributes)) break;
    }
}

// The size of the process's shown top-level window with this title, if there is one.
std::optional<WindowSize> shownWindowOf(pid_t pid, std::string_view title) {
    std::optional<WindowSize> found;
    forShownWindowsOf(pid, title, [&](Display* display, Window window, const XWindowAttributes& attributes) {
        found = WindowSize{attributes.width, attributes.height, WidthOfScreen(attributes.screen)};
        const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
        withProperty(display, window, extents, XA_CARDINAL, 4, [&](unsigned char* value, unsigned long items) {
            const auto* sides = reinterpret_cast<const unsigned long*>(value);
            if (items == 4) found->widest -= static_cast<int>(sides[0] + sides[1]);
        });
        return true;
    });
    return found;
}

// The _NET_WM_ICON property of the process's shown top-level window with this title: entries of
// width, height and width x height ARGB pixels, one 32-bit item each (Xlib hands each back as a
// long).
std::vector<unsigned long> iconOfWindowOf(pid_t pid, std::string_view title) {
    std::vector<unsigned long> icon;
    forShownWindowsOf(pid, title, [&](Display* display, Window window, const XWindowAttributes&) {
        const Atom netWmIcon = XInternAtom(display, "_NET_WM_ICON", False);
        withProperty(display, window, netWmIcon, XA_CARDINAL, 1 << 20, [&](unsigned char* value, unsigned long items) {
            const auto* words = reinterpret_cast<const unsigned long*>(value);
            icon.assign(words, words + items);
        });
        return !icon.empty();
    });
    return icon;
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Where a long text differs from the one expected: both sizes and a few bytes of each from there.
std::string howDiffers(const std::string& text, const std::string& expected) {
    const std::size_t at = static_cast<std::size_t>(
        std::mismatch(text.begin(), text.begin() + std::min(text.size(), expected.size()), expected.begin()).first -
        text.begin());
    return std::to_string(text.size()) + " bytes, not " + std::to_string(expected.size()) + "; from byte " +
           std::to_string(at) + ": \"" + text.substr(at, 40) + "\", not \"" + expected.substr(at, 40) + "\"";
}

// How many top-level windows the process `pid` shows: its main window, and a dialog over it.
int shownWindowCount(pid_t pid) {
    int count = 0;
    forShownWindowsOf(pid, {}, [&](Display*, Window, const XWindowAttributes&) {
        ++count;
        return false;
    });
    return count;
}

// Whether the display server gives the keyboard to a shown window of the process `pid` (or a window
// inside one): the moment a user's typing reaches it, which the window manager, or without one
// the toolkit, brings about just after the window is mapped.
bool hasKeyboard(pid_t pid) {
    bool focused = false;
    forShownWindowsOf(pid, {}, [&](Display* display, Window window, const XWindowAttributes&) {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        for (Window at = focus; at > PointerRoot && !focused;) {
            focused = at == window;
            Window root = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(display, at, &root, &parent, &children, &count) == 0) break;
            if (children != nullptr) XFree(children);
            at = parent == root ? 0 : parent;
        }
        return focused;
    });
    return focused;
}

// How long a window, a dialog or a file the program writes may take to come on a busy machine;
// spent in full only when it never comes.
constexpr std::chrono::seconds kShowing{60};

// Keys as a user types them, through the display server to the window that has the keyboard.
// That may be another test's window: the tests that type are in the suite that runs alone.
bool typeKeys(const std::string& arguments) { return std::system(("xdotool " + arguments).c_str()) == 0; }

// What another program (xclip) reads from the clipboard; nothing from an owner that does not
// answer within 10 s.
std::string clipboardText() {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen("timeout 10 xclip -selection clipboard -o 2>/dev/null", "r"),
                                               pclose);
    std::string text;
    char buffer[65536];
    for (std::size_t got; pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        text.append(buffer, got);
    return text;
}

// Another program (xclip) that copies the text of `file` the moment it starts, and serves it until
// another copy takes the clipboard from it.
struct OtherProgramsCopy {
    explicit OtherProgramsCopy(const std::string& file) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, file.c_str(), O_RDONLY, 0);
        char* argv[] = {const_cast<char*>("xclip"),     const_cast<char*>("-quiet"), const_cast<char*>("-selection"),
                        const_cast<char*>("clipboard"), const_cast<char*>("-i"),     nullptr};
        if (posix_spawnp(&pid, "xclip", &actions, nullptr, argv, environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~OtherProgramsCopy() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    OtherProgramsCopy(const OtherProgramsCopy&) = delete;
    OtherProgramsCopy& operator=(const OtherProgramsCopy&) = delete;

    pid_t pid = -1;
};

// Another program (xclip) that reads the clipboard into `file` from the moment it starts.
struct ClipboardReader {
    explicit ClipboardReader(const std::string& file) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>("xclip"), const_cast<char*>("-selection"), const_cast<char*>("clipboard"),
                        const_cast<char*>("-o"), nullptr};
        if (posix_spawnp(&pid, "xclip", &actions, nullptr, argv, environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ClipboardReader() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ClipboardReader(const ClipboardReader&) = delete;
    ClipboardReader& operator=(const ClipboardReader&) = delete;

    // Whether it ended within `limit`.
    bool endsWithin(std::chrono::seconds limit) {
        return testing::waitUntil(limit, [&] {
            if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == pid) pid = -1;
            return pid <= 0;
        });
    }

    pid_t pid = -1;
};

// The window of the program that holds the clipboard (0: none); with `release`, none holds it
// any more (as where the program that held it ended).
Window clipboardOwner(bool release = false) {
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display) return 0;
    const Atom clipboard = XInternAtom(display.get(), "CLIPBOARD", False);
    if (release) {
        XSetSelectionOwner(display.get(), clipboard, 0, CurrentTime);
        XSync(display.get(), False);
    }
    return XGetSelectionOwner(display.get(), clipboard);
}
bool clipboardOwned(bool release = false) { return clipboardOwner(release) != 0; }

// A fresh home, the program started in it, and its trace log. As on every desktop, another
// program holds the clipboard when it starts: xclip, with "OLD", until something else copies.
struct StartedProgram {
    explicit StartedProgram(std::string_view name, testing::ProgramStart start = testing::ProgramStart::plain)
        : folder(testing::makeOutputFolder(name)),
          home(folder + "/home"),
          log(home + "/Library/Logs/com.example.vostra-studio.app/kelvo.jsonl") {
        std::filesystem::create_directories(home);
        std::ofstream(folder + "/old.txt", std::ios::binary) << "OLD";
        heldBefore.emplace(folder + "/old.txt");
        EXPECT_TRUE(testing::waitUntil(kShowing, [] { return clipboardText() == "OLD"; }))
            << "xclip holds no clipboard";
        run.emplace(testing::firstStartEnvironment(home), folder, folder + "/stderr.txt", start,
                    folder + "/stdout.txt");
    }

    // Whether the page takes keys typed at the window, without a click: Ctrl+S, typed once the
    // window has the keyboard (keys typed before the page is there wait for it), opens the Save
    // dialog, and Escape closes it again; the window has the keyboard again after it.
    ::testing::AssertionResult takesKeys() {
        const pid_t pid = run->pid();
        if (!testing::waitUntil(kShowing, [&] { return hasKeyboard(pid) || run->wait(0ms); }) || !hasKeyboard(pid))
            return failure("the window never had the keyboard");
        if (!typeKeys("key ctrl+s")) return failure("xdotool failed");
        if (!testing::waitUntil(kShowing, [&] { return shownWindowCount(pid) >= 2 || run->wait(0ms); }) ||
            shownWindowCount(pid) < 2)
            return failure("Ctrl+S opened no Save dialog");
        if (!typeKeys("key Escape")) return failure("xdotool failed");
        if (!testing::waitUntil(kShowing, [&] { return shownWindowCount(pid) == 1 && hasKeyboard(pid); }))
            return failure("Escape left the Save dialog, or the window without the keyboard");
        return ::testing::AssertionSuccess();
    }

    // Saves the document under `path` through the Save dialog, typing the path into its name. The
    // program writes the file whole before it gives it its name: once the name is there, so is
    // the text saved.
    ::testing::AssertionResult saveAs(const std::string& path) {
        const pid_t pid = run->pid();
        if (!typeKeys("key ctrl+s")) return failure("xdotool failed");
        if (!testing::waitUntil(kShowing, [&] { return shownWindowCount(pid) >= 2 || run->wait(0ms); }) ||
            shownWindowCount(pid) < 2)
            return failure("Ctrl+S opened no Save dialog");
        if (!typeKeys("key ctrl+a") || !typeKeys("type '" + path + "'") || !typeKeys("key Return"))
            return failure("xdotool failed");
        if (!testing::waitUntil(kShowing, [&] { return std::filesystem::exists(path) || run->wait(0ms); }) ||
            !std::filesystem::exists(path))
            return failure("the Save dialog wrote no " + path);
        return ::testing::AssertionSuccess();
    }

    // Ends the program and starts it again in the same home, as a user does.
    ::testing::AssertionResult restart() {
        run->signal(SIGTERM);
        if (!run->endsWith(0, 30s)) return failure("the program did not end on SIGTERM");
        run.emplace(testing::firstStartEnvironment(home), folder, folder + "/stderr.txt");
        if (!run->started()) return failure("the program did not start again");
        return ::testing::AssertionSuccess();
    }

    // A failure of a step, with what the program wrote on its standard error.
    ::testing::AssertionResult failure(const std::string& what) const {
        return ::testing::AssertionFailure() << what << " within " << kShowing.count() << " s; its standard error:\n"
                                             << run->written();
    }

    std::string lastTrace() const {
        std::istringstream lines(testing::readFile(log));
        std::string last;
        for (std::string line; std::getline(lines, line);) last = line;
        return last;
    }

    std::string folder;
    std::string home;
    std::string log;
    std::optional<OtherProgramsCopy> heldBefore;
    std::optional<testing::ProgramRun> run;
};

TEST(VostraStudio, OpensItsWindowTracesItsRunAndEndsCleanlyOnSigterm) {
    const std::string folder = testing::makeOutputFolder("vostra-studio");
    const std::string home = folder + "/home";
    std::filesystem::create_directories(home);
    const std::string log = home + "/Library/Logs/com.example.vostra-studio.app/kelvo.jsonl";
    const std::string state = home + "/Library/Application Support/com.example.vostra-studio.app/State/windows.zon";

    testing::ProgramRun run(testing::firstStartEnvironment(home), folder, folder + "/stderr.txt");
    ASSERT_TRUE(run.started());
    // Until the page is loaded, or the program gave up.
    testing::waitUntil(60s, [&] { return contains(testing::readFile(log), R"("name":"app.start")") || run.wait(0ms); });
    ASSERT_TRUE(contains(testing::readFile(log), R"("name":"app.start")")) << testing::readFile(folder + "/stderr.txt");

    // The window holds the menu bar above its content, and the content is the frame it keeps: 1280
    // wide, or as wide as a window manager's frame leaves on the screen.
    std::optional<WindowSize> window;
    EXPECT_TRUE(testing::waitUntil(kShowing, [&] {
        window = shownWindowOf(run.pid(), "Vostra Studio");
        return window && window->width == std::min(1280, window->widest) && window->height > 820 &&
               window->height < 880;
    })) << (window ? std::to_string(window->width) + " x " + std::to_string(window->height) : "no window");
    const std::string kept = ".width = " + std::to_string(window ? window->width : 1280) + ", .height = 820,";
    EXPECT_TRUE(testing::waitUntil(kShowing, [&] { return contains(testing::readFile(state), kept); }))
        << testing::readFile(state);

    run.signal(SIGTERM);
    EXPECT_TRUE(run.endsWith(0, 30s));
    std::istringstream lines(testing::readFile(log));
    std::string first;
    std::string last;
    for (std::string line; std::getline(lines, line);) {
        if (first.empty()) first = line;
        last = line;
    }
    EXPECT_TRUE(contains(first, R"("name":"runtime.init")")) << first;
    EXPECT_TRUE(contains(first, R"("platform":"macos")")) << first;
    EXPECT_TRUE(contains(last, R"("name":"runtime.done")")) << last;
    std::filesystem::remove_all(folder);
}

// A SIGTERM that comes while the program is still starting waits for the loop, then ends the run
// as any other does: one shutdown, the closing trace record, a clean exit.
TEST(VostraStudio, ASigtermDuringStartUpEndsTheRunCleanlyOnceTheLoopRuns) {
    const std::string folder = testing::makeOutputFolder("vostra-studio-early-term");
    const std::string home = folder + "/home";
    std::filesystem::create_directories(home);
    const std::string log = home + "/Library/Logs/com.example.vostra-studio.app/kelvo.jsonl";

    testing::ProgramRun run(testing::firstStartEnvironment(home), folder, folder + "/stderr.txt",
                            testing::ProgramStart::terminate_held);
    ASSERT_TRUE(run.started());
    run.signal(SIGTERM);
    EXPECT_TRUE(run.endsWith(0, 60s));
    const std::string trace = testing::readFile(log);
    EXPECT_TRUE(contains(trace, R"("name":"app.start")")) << trace;
    EXPECT_TRUE(contains(trace, R"("name":"runtime.done")")) << trace;
    std::filesystem::remove_all(folder);
}

// Whether the process `pid` has a handler of its own for SIGTERM (its SigCgt mask in /proc).
bool catchesSigterm(pid_t pid) {
    std::istringstream status(testing::readFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigCgt:")) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
}

// Polls `reached` every millisecond, so that the moment is met closely, for at most a minute.
template <class Reached>
bool reachedSoon(Reached reached) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!reached()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Sent at any moment of an ordinary start (no signal held back), from the program's first line
// on, SIGTERM ends the run cleanly once its loop runs, whichever of its threads takes the signal;
// so does one sent the moment ./run.sh's line names the process.
TEST(VostraStudio, ASigtermAtAnyMomentOfStartUpEndsTheRunCleanly) {
    std::ifstream table(std::string(KELVO_TEST_DATA_DIR) + "/program/sigterm_moments.txt");
    ASSERT_TRUE(table.is_open());
    int rows = 0;
    for (std::string moment; std::getline(table, moment);) {
        if (moment.empty() || moment.starts_with('#') || moment.starts_with("paste") || moment.starts_with("copy"))
            continue;
        SCOPED_TRACE(moment);
        ++rows;
        StartedProgram program("vostra-studio-term-" + std::to_string(rows),
                               moment == "line" ? testing::ProgramStart::start_script : testing::ProgramStart::plain);
        ASSERT_TRUE(program.run->started());
        const pid_t pid = program.run->pid();
        bool reached = false;
        if (moment == "line") {
            // The line names the program's own process, and SIGTERM goes to it the moment it shows.
            std::string line;
            reached = reachedSoon([&] {
                line = testing::readFile(program.folder + "/stdout.txt");
                return line.ends_with('\n');
            });
            const std::string id = std::to_string(pid);
            EXPECT_EQ(line, "Vostra Studio runs as process " + id +
                                ". End it by closing its window, with Ctrl+C, or with: kill -TERM " + id + "\n");
        } else if (moment == "handler") {
            reached = reachedSoon([&] { return catchesSigterm(pid); });
        } else if (moment == "trace") {
            reached = reachedSoon([&] { return !testing::readFile(program.log).empty(); });
        } else if (moment == "window") {
            reached = reachedSoon([&] { return shownWindowCount(pid) >= 1; });
        } else if (moment.ends_with(" ms")) {
            // Counted from the first line: before it, the process is still being loaded.
            reached = reachedSoon([&] { return catchesSigterm(pid); });
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(moment)));
        }
        ASSERT_TRUE(reached) << "never reached; " << testing::readFile(program.folder + "/stderr.txt");
        program.run->signal(SIGTERM);
        EXPECT_EQ(program.run->wait(60s), 0) << testing::readFile(program.folder + "/stderr.txt");
        EXPECT_TRUE(contains(program.lastTrace(), R"("name":"runtime.done")")) << program.lastTrace();
        if (!::testing::Test::HasFailure()) std::filesystem::remove_all(program.folder);
    }
    EXPECT_GE(rows, 5);
}

// Started from its bundle, the program gives its window the icon the bundle carries: the window
// manager reads it from _NET_WM_ICON, in sizes of at most 256 pixels.
TEST(VostraStudio, TheBundledProgramsWindowCarriesTheBundlesIcon) {
    const std::string folder = testing::makeOutputFolder("vostra-studio-icon");
    const std::string home = folder + "/home";
    std::filesystem::create_directories(home);
    const std::filesystem::path bundleIcon =
        std::filesystem::path(KELVO_PROGRAM).parent_path().parent_path() / "Resources" / "icon.png";
    ASSERT_TRUE(std::filesystem::is_regular_file(bundleIcon)) << bundleIcon;

    // The working folder holds no "assets/icon.png": the icon can only come from the bundle.
    testing::ProgramRun run(testing::firstStartEnvironment(home), folder, folder + "/stderr.txt");
    ASSERT_TRUE(run.started());
    std::vector<unsigned long> icon;
    EXPECT_TRUE(testing::waitUntil(60s, [&] {
        icon = iconOfWindowOf(run.pid(), "Vostra Studio");
        return !icon.empty() || run.wait(0ms);
    })) << testing::readFile(folder + "/stderr.txt");
    ASSERT_GE(icon.size(), 2u) << testing::readFile(folder + "/stderr.txt");
    const unsigned long side = icon[0];
    EXPECT_EQ(side, 256u);
    ASSERT_EQ(icon[1], side);
    ASSERT_GE(icon.size(), 2 + side * side);
    auto argb = [&](unsigned long x, unsigned long y) { return icon[2 + y * side + x] & 0xFFFFFFFFu; };
    auto alpha = [&](unsigned long x, unsigned long y) { return argb(x, y) >> 24; };
    auto red = [&](unsigned long x, unsigned long y) { return (argb(x, y) >> 16) & 0xFF; };
    auto blue = [&](unsigned long x, unsigned long y) { return argb(x, y) & 0xFF; };
    // The shaped icon: transparent margin and corners, the navy square, the amber dot of the mark.
    EXPECT_EQ(alpha(2, 2), 0u);
    EXPECT_EQ(alpha(side - 3, side - 3), 0u);
    EXPECT_EQ(alpha(side / 2, side / 6), 255u);
    EXPECT_GT(blue(side / 2, side / 6), red(side / 2, side / 6));
    EXPECT_EQ(alpha(side / 2, side * 91 / 256), 255u);
    EXPECT_GT(red(side / 2, side * 91 / 256), blue(side / 2, side * 91 / 256));
    // The smaller sizes follow, each behind its own width and height.
    std::vector<unsigned long> sides;
    for (std::size_t at = 0; at + 2 <= icon.size(); at += 2 + icon[at] * icon[at + 1]) sides.push_back(icon[at]);
    EXPECT_EQ(sides, (std::vector<unsigned long>{256, 128, 64, 48, 32, 16}));

    // Ended once it runs: the host handles SIGTERM only after the window's first events, which end
    // before the window-state file is written.
    const std::string state = home + "/Library/Application Support/com.example.vostra-studio.app/State/windows.zon";
    EXPECT_TRUE(testing::waitUntil(60s, [&] { return contains(testing::readFile(state), R"(.label = "main")"); }));
    run.signal(SIGTERM);
    EXPECT_TRUE(run.endsWith(0, 30s));
    std::filesystem::remove_all(folder);
}

// Started as a user starts it, the program takes the keys typed at its window at once, through the
// display server, without a click in it: they reach the document, and Ctrl+S saves it.
TEST(GtkSerialVostraStudio, KeysTypedAfterStartReachTheDocumentWithoutAClick) {
    StartedProgram program("vostra-studio-keys");
    ASSERT_TRUE(program.run->started());
    ASSERT_TRUE(program.takesKeys());
    ASSERT_TRUE(typeKeys("type Hello"));
    const std::string document = program.folder + "/typed.vrs";
    ASSERT_TRUE(program.saveAs(document));
    EXPECT_EQ(testing::readFile(document), "Hello");
    program.run->signal(SIGTERM);
    EXPECT_TRUE(program.run->endsWith(0, 30s));
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(program.folder);
}

bool clickMenuItem(pid_t pid, const std::string& menu, const std::string& item);
std::optional<std::string> shownCentre(pid_t pid, const std::string& kind, const std::string& name);

// xdotool's names of keys, each "@NAME" among them the keys that type the path of NAME in `folder`.
std::string keysOfPaths(const std::string& keys, const std::string& folder) {
    std::istringstream words(keys);
    std::string named;
    const auto add = [&](const std::string& key) { named += (named.empty() ? "" : " ") + key; };
    for (std::string word; words >> word;) {
        if (!word.starts_with('@')) {
            add(word);
            continue;
        }
        for (const char c : folder + "/" + word.substr(1)) {
            add(c == '/'   ? "slash"
                : c == '.' ? "period"
                : c == '-' ? "minus"
                : c == '_' ? "underscore"
                           : std::string(1, c));
        }
    }
    return named;
}

// Kills the web processes the program `pid` started (with SIGKILL, as a crash in one ends it), and
// waits until its trace log at `log` tells of as many ends more; how many it killed.
int crashWebProcesses(pid_t pid, const std::string& log) {
    const auto ends = [&log] {
        const std::string trace = testing::readFile(log);
        std::size_t count = 0;
        for (std::size_t at = 0; (at = trace.find(R"("name":"webview.process_ended")", at)) != std::string::npos; ++at)
            ++count;
        return count;
    };
    const std::size_t before = ends();
    int killed = 0;
    const std::string parent = std::to_string(pid) + " ";
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string process = entry.path().filename();
        if (process.find_first_not_of("0123456789") != std::string::npos) continue;
        // "pid (name) state ppid ...": the name may hold spaces, not a ")".
        const std::string stat = testing::readFile(entry.path() / "stat");
        const std::size_t end = stat.rfind(')');
        if (end == std::string::npos || stat.compare(end + 4, parent.size(), parent) != 0) continue;
        const std::string program = testing::readFile(entry.path() / "cmdline");
        if (std::string_view(program.c_str()).ends_with("/WebKitWebProcess") &&
            ::kill(std::stoi(process), SIGKILL) == 0)
            ++killed;
    }
    testing::waitUntil(kShowing, [&] { return ends() >= before + killed; });
    return ends() >= before + killed ? killed : 0;
}

// A row's text, where "\n" stands for a line feed.
std::string rowText(std::string text) {
    for (std::size_t at = 0; (at = text.find("\\n", at)) != std::string::npos; ++at) text.replace(at, 2, "\n");
    return text;
}

// Keys typed at once after the key that answers a dialog reach the document, all of them, however
// soon the window under the dialog takes the keyboard back: after the Escape that closes the Save
// dialog, a few times, as a loss is not certain each time; then after the Return that answers the
// Save and Open dialogs (which answer what they had at the Return) or GTK's question whether to
// replace a file, a double-click on a file in the Open dialog, and the Escape that closes the About
// panel; a question shown after the Return takes none typed before it showed; a Return the dialog
// ignores leaves the keys after it to the dialog; keys typed at the start after the key that opens
// a dialog go to that dialog; a dialog whose page's process was killed closes with the page, and
// the keys typed after it reach the page loaded again (keys_after_dialogs.txt).
TEST(GtkSerialVostraStudio, KeysTypedRightAfterADialogIsAnsweredReachTheDocument) {
    StartedProgram program("vostra-studio-keys-after-escape");
    ASSERT_TRUE(program.run->started());
    ASSERT_TRUE(program.takesKeys());
    const std::string typed = "abcdefghijklmnopqrstuvwx";
    for (std::size_t at = 0; at < typed.size(); at += 4) {
        ASSERT_TRUE(typeKeys("key ctrl+s"));
        ASSERT_TRUE(testing::waitUntil(kShowing, [&] { return shownWindowCount(program.run->pid()) >= 2; }));
        std::string keys = "key --delay 0 Escape";
        for (char letter : typed.substr(at, 4)) (keys += ' ') += letter;
        ASSERT_TRUE(typeKeys(keys));
        ASSERT_TRUE(testing::waitUntil(
            kShowing, [&] { return shownWindowCount(program.run->pid()) == 1 && hasKeyboard(program.run->pid()); }));
    }
    std::ofstream(program.folder + "/b.vrs") << "opened";
    std::ofstream(program.folder + "/c.vrs") << "other";
    std::ofstream(program.folder + "/g.vrs") << "gee";

    std::ifstream table(std::string(KELVO_TEST_DATA_DIR) + "/program/keys_after_dialogs.txt");
    ASSERT_TRUE(table.is_open());
    for (std::string row; std::getline(table, row);) {
        if (row.empty() || row.starts_with('#')) continue;
        SCOPED_TRACE(row);
        const pid_t pid = program.run->pid();
        // A panel that holds no other window modally takes the keyboard only from a window manager.
        if (row.starts_with("(window manager) ")) {
            bool managed = false;
            forShownWindowsOf(pid, {}, [&](Display* display, Window, const XWindowAttributes&) {
                withProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_CLIENT_LIST", False),
                             XA_WINDOW, 1, [&](unsigned char*, unsigned long) { managed = true; });
                return true;
            });
            if (!managed) continue;
            row.erase(0, row.find(')') + 2);
        }
        const std::size_t arrow = row.find(" => ");
        ASSERT_NE(arrow, std::string::npos);
        std::istringstream steps(row.substr(0, arrow) + " ; ");
        std::string located;
        for (std::string step; std::getline(steps >> std::ws, step, ';');) {
            step.erase(step.find_last_not_of(' ') + 1);
            const std::string rest = step.substr(step.find(' ') + 1);
            if (step.starts_with("shows ")) {
                ASSERT_TRUE(testing::waitUntil(kShowing, [&] { return shownWindowCount(pid) >= std::stoi(rest); }));
            } else if (step.starts_with("windows ")) {
                ASSERT_TRUE(testing::waitUntil(kShowing, [&] { return shownWindowCount(pid) == std::stoi(rest); }));
            } else if (step.starts_with("menu ")) {
                ASSERT_TRUE(clickMenuItem(pid, rest.substr(0, rest.find('/')), rest.substr(rest.find('/') + 1)));
            } else if (step.starts_with("point ")) {
                // Keys go where the pointer is when no window manager gives a window the keyboard.
                ASSERT_TRUE(typeKeys("search --sync --name '^" + rest + "$' mousemove --window %1 20 20"));
            } else if (step.starts_with("asked ")) {
                // The editor's question shows (its button, over the accessibility bus).
                ASSERT_TRUE(shownCentre(pid, "control", rest)) << rest << " does not show";
            } else if (step.starts_with("click ") || step.starts_with("press ")) {
                const std::string kind = step.starts_with("click ") ? "button" : "control";
                const std::optional<std::string> centre = shownCentre(pid, kind, rest);
                ASSERT_TRUE(centre && typeKeys("mousemove " + *centre + " click 1")) << rest << " does not show";
            } else if (step.starts_with("holds ")) {
                const std::string file = program.folder + "/" + rest.substr(0, rest.find(' '));
                const std::string text = rest.substr(rest.find(' ') + 1);
                testing::waitUntil(kShowing, [&] { return testing::readFile(file) == text; });
                EXPECT_EQ(testing::readFile(file), text);
            } else if (step.starts_with("locate ")) {
                const std::optional<std::string> centre = shownCentre(pid, "cell", rest);
                ASSERT_TRUE(centre) << rest << " does not show";
                located = *centre;
            } else if (step == "doubleclick" || step.starts_with("doubleclick ")) {
                // Keys typed after it come at once, as from a user's other hand.
                ASSERT_FALSE(located.empty());
                const std::string keys = step == "doubleclick" ? "" : " key --delay 0 " + rest;
                ASSERT_TRUE(typeKeys("mousemove " + located + " click --repeat 2 --delay 80 1" + keys));
            } else if (step == "crash") {
                ASSERT_GE(crashWebProcesses(pid, program.log), 1) << "no web process of the program ended";
            } else if (step == "restart") {
                // Keys typed from the moment its window has the keyboard, before its page is there.
                ASSERT_TRUE(program.restart());
                ASSERT_TRUE(reachedSoon([&] { return hasKeyboard(program.run->pid()); }));
            } else {
                const std::string keys = step.starts_with("path ") ? "type '" + program.folder + "/" + rest + "'"
                                         : step.starts_with("burst ")
                                             ? "key --delay 0 " + keysOfPaths(rest, program.folder)
                                             : step;
                ASSERT_TRUE(typeKeys(keys));
            }
        }
        ASSERT_TRUE(testing::waitUntil(
            kShowing, [&] { return shownWindowCount(program.run->pid()) == 1 && hasKeyboard(program.run->pid()); }));
        ASSERT_TRUE(typeKeys("key ctrl+s"));
        const std::string file = program.folder + "/" + row.substr(arrow + 4, row.find(' ', arrow + 4) - arrow - 4);
        const std::string text = rowText(row.substr(row.find(' ', arrow + 4) + 1));
        testing::waitUntil(kShowing, [&] { return testing::readFile(file) == text; });
        EXPECT_EQ(testing::readFile(file), text);
    }
    // The dialogs wrote no file under a name with keys typed after their answer in it.
    std::vector<std::string> documents;
    for (const auto& entry : std::filesystem::directory_iterator(program.folder)) {
        if (entry.path().extension() == ".vrs") documents.push_back(entry.path().filename());
    }
    std::ranges::sort(documents);
    EXPECT_EQ(documents, (std::vector<std::string>{"a.vrs", "b.vrs", "c.vrs", "d.vrs", "e.vrs", "f.vrs", "g.vrs",
                                                   "h.vrs", "k.vrs"}));
    program.run->signal(SIGTERM);
    EXPECT_TRUE(program.run->endsWith(0, 30s));
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(program.folder);
}

// Keys typed the moment the window shows and has the keyboard, before its page is there, reach the
// document once it is, in order: a user who starts the program and types at once loses nothing,
// Ctrl+S included, whose Save dialog then writes every key typed before it. Ctrl+O typed at once
// opens the Open dialog.
TEST(GtkSerialVostraStudio, KeysTypedTheMomentTheWindowShowsReachTheDocumentInOrder) {
    StartedProgram program("vostra-studio-keys-at-once");
    ASSERT_TRUE(program.run->started());
    ASSERT_TRUE(reachedSoon([&] { return hasKeyboard(program.run->pid()); }))
        << testing::readFile(program.folder + "/stderr.txt");
    ASSERT_TRUE(typeKeys("type --delay 40 0123456789abcdefghij"));
    const std::string document = program.folder + "/typed.vrs";
    ASSERT_TRUE(program.saveAs(document));
    EXPECT_EQ(testing::readFile(document), "0123456789abcdefghij");
    program.run->signal(SIGTERM);
    EXPECT_EQ(program.run->wait(30s), 0) << testing::readFile(program.folder + "/stderr.txt");
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(program.folder);

    StartedProgram opening("vostra-studio-open-at-once");
    ASSERT_TRUE(opening.run->started());
    ASSERT_TRUE(reachedSoon([&] { return hasKeyboard(opening.run->pid()); }));
    ASSERT_TRUE(typeKeys("key ctrl+o"));
    EXPECT_TRUE(testing::waitUntil(60s, [&] { return shownWindowCount(opening.run->pid()) >= 2; }))
        << testing::readFile(opening.folder + "/stderr.txt");
    opening.run->signal(SIGTERM);
    EXPECT_EQ(opening.run->wait(30s), 0) << testing::readFile(opening.folder + "/stderr.txt");
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(opening.folder);
}

// A program holds the clipboard and never answers. Ctrl+V leaves the window answering: the keys
// typed after it, a save among them, take effect once the paste is refused; and SIGTERM, twice,
// during another such paste ends the program at once, cleanly.
TEST(GtkSerialVostraStudio, APasteFromAProgramThatDoesNotAnswerHoldsNothingBackAndSigtermEndsIt) {
    StartedProgram program("vostra-studio-silent-paste");
    ASSERT_TRUE(program.run->started());
    ASSERT_TRUE(program.takesKeys());
    testing::SilentClipboardOwner silent;
    ASSERT_TRUE(silent.owns());

    ASSERT_TRUE(typeKeys("type ab") && typeKeys("key ctrl+v") && typeKeys("type cd"));
    const std::string document = program.folder + "/pasted.vrs";
    ASSERT_TRUE(program.saveAs(document));
    EXPECT_EQ(testing::readFile(document), "abcd");

    ASSERT_TRUE(typeKeys("key ctrl+v"));
    std::this_thread::sleep_for(1s);
    const auto start = std::chrono::steady_clock::now();
    program.run->signal(SIGTERM);
    std::this_thread::sleep_for(20ms);
    program.run->signal(SIGTERM);
    // Its window goes at once; the process gives the program it asked 2 s to answer.
    EXPECT_TRUE(program.run->endsWith(0, 30s));
    std::printf("ended %.2f s after SIGTERM\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    EXPECT_TRUE(contains(program.lastTrace(), R"("name":"runtime.done")")) << program.lastTrace();
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(program.folder);
}

// Where a menu or menu item ("menu"), a button ("button") or a cell of a list ("cell") of the
// process `pid` shows on the screen, as a screen reader finds it once it shows: its centre, as
// xdotool's "X Y".
std::optional<std::string> shownCentre(pid_t pid, const std::string& kind, const std::string& name) {
    int x = 0;
    int y = 0;
    const std::string command = "/usr/bin/python3 '" + std::string(KELVO_TEST_DATA_DIR) + "/program/shown_centre.py' " +
                                std::to_string(pid) + " " + kind + " '" + name + "'";
    const bool shown = testing::waitUntil(kShowing, [&] {
        std::unique_ptr<FILE, int (*)(FILE*)> found(popen(command.c_str(), "r"), pclose);
        return found && std::fscanf(found.get(), "%d %d", &x, &y) == 2;
    });
    if (!shown) return std::nullopt;
    return std::to_string(x) + " " + std::to_string(y);
}

// Clicks the item of a menu of the program's menu bar with the pointer, each where a screen reader
// finds it on the screen once it shows.
bool clickMenuItem(pid_t pid, const std::string& menu, const std::string& item) {
    auto clickShown = [pid](const std::string& name) {
        const std::optional<std::string> centre = shownCentre(pid, "menu", name);
        return centre && typeKeys("mousemove " + *centre + " click 1");
    };
    return clickShown(menu) && clickShown(item);
}

// A user clicks and types at the window the moment it shows, opens a document through the Open
// dialog typing its path (Ctrl+L), pastes another program's text at its end and clicks Edit, Undo
// with the pointer: the saved file has the paste taken back, and the program said no GTK warning
// on the way.
TEST(GtkSerialVostraStudio, EditUndoClickedTakesAPasteBackAndEarlyInputWarnsOfNothing) {
    StartedProgram program("vostra-studio-menu-undo");
    ASSERT_TRUE(program.run->started());
    const pid_t pid = program.run->pid();
    // Asked every 20 ms: a display server asked more often may have no room left for the program's
    // own connection on a busy machine.
    ASSERT_TRUE(testing::waitUntil(60s, [&] { return hasKeyboard(pid); }))
        << testing::readFile(program.folder + "/stderr.txt");
    ASSERT_TRUE(typeKeys("getwindowfocus mousemove --window %1 400 300 click 1") && typeKeys("key End Home End"));
    const std::string document = program.folder + "/doc.vrs";
    const std::string text = "line one\nline two\nlast xyz";
    std::ofstream(document, std::ios::binary) << text;
    ASSERT_TRUE(typeKeys("key ctrl+o"));
    ASSERT_TRUE(testing::waitUntil(60s, [&] { return shownWindowCount(pid) >= 2; }));
    // The user looks at the dialog for a moment, then types the path into its location field.
    std::this_thread::sleep_for(3s);
    ASSERT_TRUE(typeKeys("key --delay 0 ctrl+l") && typeKeys("type '" + document + "'"));
    // A completion offered in the field takes the first Return.
    ASSERT_TRUE(testing::waitUntil(kShowing, [&] {
        return shownWindowCount(pid) == 1 ||
               (typeKeys("key Return") && testing::waitUntil(5s, [&] { return shownWindowCount(pid) == 1; }));
    })) << testing::readFile(program.folder + "/stderr.txt");

    const std::string pasted = program.folder + "/pasted.txt";
    std::ofstream(pasted) << "PASTE1";
    OtherProgramsCopy offered(pasted);
    ASSERT_TRUE(testing::waitUntil(kShowing, [&] { return clipboardText() == "PASTE1"; }));
    ASSERT_TRUE(typeKeys("key ctrl+End ctrl+v ctrl+s"));
    EXPECT_TRUE(testing::waitUntil(kShowing, [&] { return testing::readFile(document) == text + "PASTE1"; }))
        << testing::readFile(document);
    ASSERT_TRUE(clickMenuItem(pid, "Edit", "Undo"));
    ASSERT_TRUE(typeKeys("key ctrl+s"));
    EXPECT_TRUE(testing::waitUntil(kShowing, [&] { return testing::readFile(document) == text; }))
        << testing::readFile(document);

    program.run->signal(SIGTERM);
    EXPECT_EQ(program.run->wait(30s), 0);
    const std::string said = testing::readFile(program.folder + "/stderr.txt");
    EXPECT_FALSE(contains(said, "Gtk-CRITICAL") || contains(said, "Gtk-WARNING")) << said;
}

// Another program held the clipboard before the start (as on every desktop): Copy, Edit > Copy
// after that program copied again, and Cut reach the clipboard all the same, and a cut pasted
// elsewhere moves the text.
TEST(GtkSerialVostraStudio, CopiesAndCutsReachTheClipboardThatAnotherProgramHeldBefore) {
    StartedProgram program("vostra-studio-copies");
    ASSERT_TRUE(program.run->started());
    ASSERT_TRUE(program.takesKeys()) << testing::readFile(program.folder + "/stderr.txt");
    const pid_t pid = program.run->pid();
    ASSERT_TRUE(typeKeys("type 'hello world'"));
    ASSERT_TRUE(typeKeys("key ctrl+a ctrl+c"));
    EXPECT_TRUE(testing::waitUntil(kShowing, [] { return clipboardText() == "hello world"; })) << clipboardText();
    std::ofstream(program.folder + "/again.txt", std::ios::binary) << "AGAIN";
    {
        OtherProgramsCopy again(program.folder + "/again.txt");
        ASSERT_TRUE(testing::waitUntil(kShowing, [] { return clipboardText() == "AGAIN"; }));
        ASSERT_TRUE(clickMenuItem(pid, "Edit", "Copy"));
        EXPECT_TRUE(testing::waitUntil(kShowing, [] { return clipboardText() == "hello world"; })) << clipboardText();
    }
    {
        // A program that copies twice with one window before the key (it answers no read).
        std::unique_ptr<Display, int (*)(Display*)> other(XOpenDisplay(nullptr), XCloseDisplay);
        ASSERT_TRUE(other);
        const Atom clipboard = XInternAtom(other.get(), "CLIPBOARD", False);
        const Window window = XCreateSimpleWindow(other.get(), DefaultRootWindow(other.get()), 0, 0, 1, 1, 0, 0, 0);
        for (int copies = 0; copies < 2; ++copies) {
            std::this_thread::sleep_for(50ms);
            XSetSelectionOwner(other.get(), clipboard, window, CurrentTime);
            XSync(other.get(), False);
        }
        ASSERT_EQ(clipboardOwner(), window);
        ASSERT_TRUE(typeKeys("key ctrl+a ctrl+c"));
        EXPECT_TRUE(testing::waitUntil(kShowing, [&] { return clipboardOwner() != window; }));
        EXPECT_EQ(clipboardText(), "hello world");
    }
    ASSERT_TRUE(typeKeys("key ctrl+a BackSpace"));
    ASSERT_TRUE(typeKeys("type alpha") && typeKeys("key Return") && typeKeys("type beta") && typeKeys("key Return") &&
                typeKeys("type gamma") && typeKeys("key Return"));
    ASSERT_TRUE(typeKeys("key ctrl+Home Down shift+End ctrl+x"));
    EXPECT_TRUE(testing::waitUntil(kShowing, [] { return clipboardText() == "beta"; })) << clipboardText();
    ASSERT_TRUE(typeKeys("key ctrl+End ctrl+v"));
    const std::string document = program.folder + "/moved.vrs";
    ASSERT_TRUE(program.saveAs(document));
    EXPECT_TRUE(testing::waitUntil(kShowing, [&] { return testing::readFile(document) == "alpha\n\ngamma\nbeta"; }))
        << testing::readFile(document);
    program.run->signal(SIGTERM);
    EXPECT_TRUE(program.run->endsWith(0, 30s));
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(program.folder);
}

// A copy of a long text is still on its way to the clipboard when another program copies: the
// clipboard keeps the other program's text, for every program and for the next paste, also long
// after the editor's copy would have landed; so also where the copy's keys waited behind a paste
// when the other program copied. The same copy left alone lands whole, no-break spaces kept. One
// too large to make leaves the clipboard and the text as they were.
TEST(GtkSerialVostraStudio, ALongCopyThatAnotherProgramsCopyOvertakesNeverLandsOverIt) {
    StartedProgram program("vostra-studio-overtaken-copy");
    ASSERT_TRUE(program.run->started());
    ASSERT_TRUE(program.takesKeys()) << testing::readFile(program.folder + "/stderr.txt");
    std::string text;
    char line[64];
    for (int i = 0; text.size() < 10 * 1024 * 1024; ++i) {
        std::snprintf(line, sizeof line, "line %07d some text%s here\n", i, i % 7 == 0 ? "\u00a0nb" : "");
        text += line;
    }
    const std::string long_ = program.folder + "/long.txt";
    const std::string other = program.folder + "/other.txt";
    std::ofstream(long_, std::ios::binary) << text;
    std::ofstream(other, std::ios::binary) << "OTHER";

    // Another program's long text pasted, a letter typed before it, and all of it copied (the keys
    // typed after the paste take effect once it is done).
    std::optional<OtherProgramsCopy> pasted(std::in_place, long_);
    ASSERT_TRUE(testing::waitUntil(kShowing, [&] { return clipboardText() == text; }));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(typeKeys("key ctrl+v ctrl+Home Z ctrl+a ctrl+c"));
    ASSERT_TRUE(testing::waitUntil(120s, [&] { return clipboardText() == "Z" + text; }));
    const auto landed = std::chrono::steady_clock::now() - start;
    std::printf("pasted, copied and landed in %.2f s\n", std::chrono::duration<double>(landed).count());
    pasted.reset();

    ASSERT_TRUE(typeKeys("key ctrl+a ctrl+c"));
    OtherProgramsCopy copied(other);
    ASSERT_TRUE(testing::waitUntil(kShowing, [&] { return clipboardText() == "OTHER"; }));
    ASSERT_TRUE(typeKeys("key ctrl+End ctrl+v"));
    const std::string document = program.folder + "/pasted.vrs";
    ASSERT_TRUE(program.saveAs(document));
    EXPECT_TRUE(testing::waitUntil(60s, [&] { return testing::readFile(document).size() > text.size(); }));
    EXPECT_TRUE(testing::readFile(document) == "Z" + text + "OTHER")
        << "the paste did not give the other program's text: "
        << howDiffers(testing::readFile(document), "Z" + text + "OTHER");
    // The copy never lands: the clipboard keeps the other program's text.
    const auto keeps = [&](const std::string& expected, std::chrono::steady_clock::duration watched) {
        for (const auto from = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - from < watched;) {
            const std::string held = clipboardText();
            if (held != expected)
                return ::testing::AssertionFailure() << "the clipboard holds " << held.size() << " bytes";
        }
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(keeps("OTHER", 2 * landed + 2s));

    // A copy asked for behind a paste that waits for a program that does not answer counts from
    // its key: another program's copy made while it waits is the newer, also when the user typed
    // more after that copy and before the copy is played.
    testing::SilentClipboardOwner silent;
    ASSERT_TRUE(silent.owns());
    const Window silentWindow = clipboardOwner();
    ASSERT_TRUE(typeKeys("key ctrl+v ctrl+a ctrl+c"));
    // (The other program copies once the paste asked: a paste asked later would read its text.)
    ASSERT_TRUE(silent.asked());
    std::ofstream(other, std::ios::binary) << "OTHER2";
    OtherProgramsCopy later(other);
    // Read once the other program holds the clipboard: the silent owner would answer no read.
    ASSERT_TRUE(testing::waitUntil(kShowing, [&] { return clipboardOwner() != silentWindow; }));
    ASSERT_TRUE(testing::waitUntil(kShowing, [&] { return clipboardText() == "OTHER2"; }));
    ASSERT_TRUE(typeKeys("key Right"));
    // The paste is refused 5 s after it asked (the README's answer wait); the copy comes then.
    EXPECT_TRUE(keeps("OTHER2", 5s + 2 * landed + 2s));
    ASSERT_TRUE(typeKeys("key ctrl+End ctrl+v ctrl+s"));
    const std::size_t saved = text.size() + 6;
    EXPECT_TRUE(testing::waitUntil(60s, [&] { return testing::readFile(document).size() > saved; }));
    EXPECT_TRUE(testing::readFile(document) == "Z" + text + "OTHER" + "OTHER2")
        << "the paste did not give OTHER2: " << howDiffers(testing::readFile(document), "Z" + text + "OTHEROTHER2");

    // Copy and Cut of more than 48 MiB (the long text pasted four times more) leave the clipboard
    // and the document as they were: undoing the four pastes gives the document back.
    OtherProgramsCopy again(long_);
    ASSERT_TRUE(testing::waitUntil(kShowing, [&] { return clipboardText() == text; }));
    ASSERT_TRUE(
        typeKeys("key ctrl+v ctrl+v ctrl+v ctrl+v ctrl+a ctrl+c ctrl+x ctrl+z ctrl+z ctrl+z ctrl+z ctrl+End Y ctrl+s"));
    EXPECT_TRUE(testing::waitUntil(120s, [&] { return testing::readFile(document) == "Z" + text + "OTHEROTHER2Y"; }))
        << howDiffers(testing::readFile(document), "Z" + text + "OTHEROTHER2Y");
    EXPECT_TRUE(clipboardText() == text) << "the clipboard lost the other program's text";

    // The page reloaded while a copy of the whole document is on its way: the copy's claim ends, so
    // a program that reads the clipboard then is answered at once, and the clipboard is nobody's
    // (the next paste in the program is answered at once too). Where the copy landed before the
    // reload, the reader gets it whole and the clipboard keeps it.
    const Window before = clipboardOwner();
    ASSERT_TRUE(typeKeys("key ctrl+a ctrl+c"));
    ASSERT_TRUE(testing::waitUntil(30s, [&] { return clipboardOwner() != before; }));
    const std::string read = program.folder + "/read.txt";
    const auto asked = std::chrono::steady_clock::now();
    ClipboardReader reader(read);
    ASSERT_TRUE(typeKeys("key ctrl+r"));
    EXPECT_TRUE(reader.endsWithin(30s));
    const auto answered = std::chrono::steady_clock::now() - asked;
    if (testing::readFile(read).empty()) {
        // A reader of a copy whose text never comes is refused once it waited 10 s for it (the
        // claim's wait): answered before that, it was answered as the claim ended, however long a
        // busy machine took to reload the page.
        EXPECT_LT(answered, 10s) << "a program that read the reloaded page's copy waited for it";
        EXPECT_TRUE(testing::waitUntil(kShowing, [] { return clipboardOwner() == 0; }))
            << "the reloaded page's copy kept the clipboard";
    } else {
        EXPECT_TRUE(testing::readFile(read) == testing::readFile(document)) << "another program read another text";
        std::printf("the copy landed before the reload\n");
    }
    program.run->signal(SIGTERM);
    EXPECT_TRUE(program.run->endsWith(0, 30s));
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(program.folder);
}

// The threads of the process `pid` kept to the processors `cpus`.
void keepTo(pid_t pid, const cpu_set_t& cpus) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        ::sched_setaffinity(std::stoi(task.path().filename()), sizeof cpus, &cpus);
    }
}

// The display server of this process's display: the Xvfb process given its name.
pid_t displayServer() {
    const std::string display = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::istringstream arguments(testing::readFile(entry.path() / "cmdline"));
        std::vector<std::string> words;
        for (std::string word; std::getline(arguments, word, '\0');) words.push_back(word);
        if (words.empty() || !words[0].ends_with("Xvfb")) continue;
        if (std::find(words.begin(), words.end(), display) != words.end()) return std::stoi(name);
    }
    return -1;
}

// The editor `pid`, the display server and this process (the programs it starts after) share one
// processor with two programs that keep it busy, as on a machine three times slower, until this
// goes. (An editor built with the sanitizers, several times slower already, shares it with the
// display server and this process alone.)
struct Slowed {
    explicit Slowed(pid_t program) : programs{program, displayServer(), ::getpid()} {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)) - 1, &one);
        for (const pid_t slowed : programs) {
            if (slowed > 0) keepTo(slowed, one);
        }
        for (pid_t& busy : busyPrograms) {
            if (kInstrumented) break;
            busy = ::fork();
            if (busy != 0) continue;
            for (;;) asm volatile("" ::: "memory");
        }
    }
    ~Slowed() {
        for (const pid_t busy : busyPrograms) {
            if (busy <= 0) continue;
            ::kill(busy, SIGKILL);
            ::waitpid(busy, nullptr, 0);
        }
        cpu_set_t all;
        CPU_ZERO(&all);
        for (int cpu = 0; cpu < static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)); ++cpu) CPU_SET(cpu, &all);
        for (const pid_t slowed : programs) {
            if (slowed > 0) keepTo(slowed, all);
        }
    }
    Slowed(const Slowed&) = delete;
    Slowed& operator=(const Slowed&) = delete;

    std::array<pid_t, 3> programs;
    std::array<pid_t, 2> busyPrograms{-1, -1};
};

// Opens `document` through the Open dialog, typing its path, and waits until it shows: its whole
// text copied (Ctrl+A Ctrl+C, which wait for it while it opens) reaches other programs.
::testing::AssertionResult openThroughTheDialog(pid_t pid, const std::string& document, const std::string& text) {
    if (!typeKeys("key ctrl+o") || !testing::waitUntil(kShowing, [&] { return shownWindowCount(pid) >= 2; }))
        return ::testing::AssertionFailure() << "Ctrl+O opened no Open dialog";
    if (!typeKeys("key --delay 0 ctrl+l") || !typeKeys("type '" + document + "'"))
        return ::testing::AssertionFailure() << "xdotool failed";
    // A completion offered in the field takes the first Return.
    if (!testing::waitUntil(kShowing, [&] {
            return shownWindowCount(pid) == 1 ||
                   (typeKeys("key Return") && testing::waitUntil(5s, [&] { return shownWindowCount(pid) == 1; }));
        }))
        return ::testing::AssertionFailure() << "the Open dialog did not close";
    if (!typeKeys("key ctrl+a ctrl+c") || !testing::waitUntil(2 * kShowing, [&] { return clipboardText() == text; }))
        return ::testing::AssertionFailure() << "the opened document's copy never landed";
    return ::testing::AssertionSuccess();
}

// Pastes the text of `document` (another program holding it) over the page's, which leaves the page
// edited (its reload asks first), and waits until the text copied (Ctrl+A Ctrl+C) reaches other
// programs.
::testing::AssertionResult pasteOver(const std::string& document, const std::string& text) {
    OtherProgramsCopy pasted(document);
    if (!testing::waitUntil(kShowing, [&] { return clipboardText() == text; }))
        return ::testing::AssertionFailure() << "xclip holds no clipboard";
    if (!typeKeys("key ctrl+a ctrl+v ctrl+a ctrl+c")) return ::testing::AssertionFailure() << "xdotool failed";
    // The other program ends once the copy took the clipboard from it.
    if (!testing::waitUntil(2 * kShowing, [&] { return ::waitpid(pasted.pid, nullptr, WNOHANG) == pasted.pid; }))
        return ::testing::AssertionFailure() << "the pasted document's copy never took the clipboard";
    pasted.pid = -1;
    if (!testing::waitUntil(2 * kShowing, [&] { return clipboardText() == text; }))
        return ::testing::AssertionFailure() << "the pasted document's copy never landed";
    return ::testing::AssertionSuccess();
}

// What a program that reads the clipboard got: nothing (the clipboard nobody's), the text of the
// program that held it before (`heldBy`, still holding it) or the copy `text`; false for anything
// else, or where it waited for a text that did not come.
::testing::AssertionResult readAtOnce(const std::string& read, Window heldBy, const std::string& text,
                                      std::string& got) {
    const Window owner = clipboardOwner();
    const auto asked = std::chrono::steady_clock::now();
    ClipboardReader reader(read);
    if (!reader.endsWithin(30s)) return ::testing::AssertionFailure() << "a reader of the clipboard never ended";
    const auto answered = std::chrono::steady_clock::now() - asked;
    got = testing::readFile(read);
    if (got.empty() && answered >= 9s)
        return ::testing::AssertionFailure()
               << "a program that read the clipboard waited for a copy's text that did not come";
    if (got.empty() && clipboardOwner() != Window{0})
        return ::testing::AssertionFailure() << "a copy that did not come kept the clipboard";
    if (!got.empty() && got != text && !(got == "OLD" && owner == heldBy))
        return ::testing::AssertionFailure() << "another program read " << got.size() << " bytes";
    return ::testing::AssertionSuccess();
}

// Whether the page in the window of `pid` asks whether to leave it: the question dims the whole
// page around it, and a point of the white editor right of it is grey.
bool asksWhetherToLeave(pid_t pid) {
    bool dimmed = false;
    forShownWindowsOf(pid, "Vostra Studio", [&](Display* display, Window window, const XWindowAttributes& shown) {
        XImage* image = XGetImage(display, window, shown.width * 3 / 4, shown.height / 2, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) return false;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        dimmed = (pixel & 0xff) < 200 && (pixel >> 8 & 0xff) < 200 && (pixel >> 16 & 0xff) < 200;
        return true;
    });
    return dimmed;
}

const char* nameOf(const std::string& got, const std::string& text) {
    return got.empty() ? "nothing" : got == text ? "the copy" : "the other program's text";
}

// The page reloaded right after a long copy's keys (Ctrl+R typed 20 ms or 1.5 s after Ctrl+C, a
// row of copy_reloads.txt each), another program holding the clipboard before: the copy's claim of
// the clipboard, made before the reload or after it, never outlives the page whose text it waits
// for. Once the reloaded page takes keys, a program that reads the clipboard is answered at once:
// with nothing (the claim ended with the page, and left the clipboard to nobody), the other
// program's text (the copy never took it) or the copy (it landed first); never after waiting 10 s
// for a text that does not come. A pasted document's reload asks first whether to leave the page,
// and its copy's text does not come while it asks: a reader is answered at once then too, also
// where the editor, slowed, takes the copy's claim after the reload key; where the page stays, the
// copy comes and takes the clipboard.
TEST(GtkSerialVostraStudio, ACopyWhosePageIsReloadedRightAfterItLeavesNoReaderWaiting) {
    StartedProgram program("vostra-studio-copy-reload");
    ASSERT_TRUE(program.run->started());
    const pid_t pid = program.run->pid();
    std::ifstream table(std::string(KELVO_TEST_DATA_DIR) + "/program/copy_reloads.txt");
    ASSERT_TRUE(table.is_open());
    const std::string old = program.folder + "/old.txt";
    int rows = 0;
    for (std::string row; std::getline(table, row);) {
        if (row.empty() || row.starts_with('#')) continue;
        SCOPED_TRACE(row);
        ++rows;
        // The reloaded page shows an empty document: it takes keys again once it is there.
        ASSERT_TRUE(program.takesKeys()) << testing::readFile(program.folder + "/stderr.txt");
        // (A quarter of a pasted document where the editor, built with the sanitizers, is several
        // times slower: its copy's text takes as long to come.)
        const bool pasted = row.find(" pasted") != std::string::npos;
        const auto mebibytes = static_cast<std::size_t>(std::stoi(row)) >> (pasted && kInstrumented ? 2 : 0);
        const std::string after = row.substr(row.find("ctrl+r ") + 7);
        std::string text;
        for (int i = 0; text.size() < mebibytes << 20; ++i) text += "line " + std::to_string(i) + " of a long copy\n";
        const std::string document = program.folder + "/long-" + std::to_string(rows) + ".vrs";
        std::ofstream(document, std::ios::binary) << text;
        ASSERT_TRUE(pasted ? pasteOver(document, text) : openThroughTheDialog(pid, document, text));
        OtherProgramsCopy held(old);
        ASSERT_TRUE(testing::waitUntil(kShowing, [] { return clipboardText() == "OLD"; }));
        const Window heldBy = clipboardOwner();
        const std::string read = program.folder + "/read.txt";
        std::string got;

        std::optional<Slowed> slowed;
        if (row.find(", slowed") != std::string::npos) slowed.emplace(pid);
        ASSERT_TRUE(typeKeys("key ctrl+a ctrl+c"));
        if (after.starts_with("on the take")) {
            (void)testing::waitUntil(kShowing, [&] { return clipboardOwner() != heldBy; });
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(after)));
        }
        ASSERT_TRUE(typeKeys("key ctrl+r"));
        if (pasted) {
            // The page asks whether to leave it (within the page: no window of its own). A reader
            // asks once the copy took the clipboard, or 5 s after the question showed where it did
            // not (its claim may come after the question), and is answered at once.
            ASSERT_TRUE(testing::waitUntil(kShowing, [&] { return asksWhetherToLeave(pid); }))
                << "the reload of the pasted document did not ask";
            (void)testing::waitUntil(5s, [&] { return clipboardOwner() != heldBy; });
            EXPECT_TRUE(readAtOnce(read, heldBy, text, got)) << "while the page asked whether to leave it";
            std::printf("%s: while the page asked, a reader got %s\n", row.c_str(), nameOf(got, text));
            slowed.reset();
            if (row.find(", stays") != std::string::npos) {
                // Escape keeps the page, whose copy goes on and takes the clipboard.
                ASSERT_TRUE(typeKeys("key Escape"));
                EXPECT_TRUE(testing::waitUntil(kShowing, [&] { return clipboardText() == text; }))
                    << "the copy of the page that stayed never landed";
                if (::testing::Test::HasFailure()) break;
                continue;
            }
            // Return leaves it.
            ASSERT_TRUE(typeKeys("key Return"));
        }
        slowed.reset();
        const auto typed = std::chrono::steady_clock::now();
        // The page reloaded is an untitled one, where Ctrl+S opens the Save dialog (an opened
        // document saves in place; a page that asks whether to leave it takes no key); one typed as
        // the page goes may be lost, and is typed again.
        ASSERT_TRUE(testing::waitUntil(2 * kShowing, [&] {
            return typeKeys("key ctrl+s") && testing::waitUntil(5s, [&] { return shownWindowCount(pid) >= 2; });
        })) << "the page did not reload";
        const auto reloaded = std::chrono::steady_clock::now() - typed;
        ASSERT_TRUE(typeKeys("key Escape"));
        ASSERT_TRUE(testing::waitUntil(kShowing, [&] { return shownWindowCount(pid) == 1 && hasKeyboard(pid); }));
        // The copy's page is gone: a program that reads the clipboard now is answered at once.
        EXPECT_TRUE(readAtOnce(read, heldBy, text, got)) << "once the page was reloaded";
        std::printf("%s: reloaded %.1f s after Ctrl+R; a reader then got %s\n", row.c_str(),
                    std::chrono::duration<double>(reloaded).count(), nameOf(got, text));
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GE(rows, 2);
    program.run->signal(SIGTERM);
    EXPECT_TRUE(program.run->endsWith(0, 30s));
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(program.folder);
}

// A copy followed at once by a key that opens a dialog (Open, Save As) goes on as it would without
// the dialog: it takes the clipboard from the program that held it, and a program that reads the
// clipboard while the dialog shows gets the whole text, the dialog still up. A dialog left up
// longer than a copy's text may take to come (65 s) leaves the copy on the clipboard.
TEST(GtkSerialVostraStudio, ACopyFollowedAtOnceByADialogReachesOtherProgramsWhileTheDialogShows) {
    StartedProgram program("vostra-studio-copy-then-dialog");
    ASSERT_TRUE(program.run->started());
    ASSERT_TRUE(program.takesKeys()) << testing::readFile(program.folder + "/stderr.txt");
    const pid_t pid = program.run->pid();
    std::string text;
    char line[64];
    for (int i = 0; text.size() < 8 * 1024 * 1024; ++i) {
        std::snprintf(line, sizeof line, "line %07d of a long copy\n", i);
        text += line;
    }
    const std::string long_ = program.folder + "/long.txt";
    const std::string before = program.folder + "/before.txt";
    std::ofstream(long_, std::ios::binary) << text;
    std::ofstream(before, std::ios::binary) << "BEFORE";
    {
        OtherProgramsCopy pasted(long_);
        ASSERT_TRUE(testing::waitUntil(kShowing, [&] { return clipboardText() == text; }));
        ASSERT_TRUE(typeKeys("key ctrl+v ctrl+a ctrl+c"));
        ASSERT_TRUE(testing::waitUntil(60s, [&] { return clipboardOwner() != 0 && clipboardText() == text; }));
    }
    const std::string read = program.folder + "/read.txt";
    for (const std::string dialogKey : {"ctrl+o", "ctrl+shift+s"}) {
        SCOPED_TRACE(dialogKey);
        OtherProgramsCopy held(before);
        ASSERT_TRUE(testing::waitUntil(kShowing, [&] { return clipboardText() == "BEFORE"; }));
        const Window heldBy = clipboardOwner();
        ASSERT_TRUE(typeKeys("key --delay 0 ctrl+a ctrl+c " + dialogKey));
        // Read once the copy took the clipboard and the dialog shows, however long a busy machine
        // takes to handle the keys.
        ASSERT_TRUE(testing::waitUntil(kShowing, [&] {
            return clipboardOwner() != heldBy && shownWindowCount(pid) >= 2;
        })) << "the copy did not take the clipboard, or the dialog did not show";
        ClipboardReader reader(read);
        EXPECT_TRUE(reader.endsWithin(20s));
        EXPECT_TRUE(testing::readFile(read) == text)
            << "a program that read the copy got " << testing::readFile(read).size() << " bytes";
        EXPECT_GE(shownWindowCount(pid), 2) << "the dialog did not show, or closed";
        if (dialogKey == "ctrl+o") {
            std::this_thread::sleep_for(65s);
            ASSERT_GE(shownWindowCount(pid), 2);
            EXPECT_TRUE(clipboardText() == text) << "the copy left the clipboard while the dialog showed";
        }
        ASSERT_TRUE(typeKeys("key Escape"));
        ASSERT_TRUE(testing::waitUntil(kShowing, [&] { return shownWindowCount(pid) == 1 && hasKeyboard(pid); }));
        EXPECT_TRUE(clipboardText() == text) << "the copy left the clipboard once the dialog closed";
    }
    program.run->signal(SIGTERM);
    EXPECT_TRUE(program.run->endsWith(0, 30s));
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(program.folder);
}

// Ended while a paste's transfer runs (the rows "paste" of the SIGTERM moments), the program ends
// as ever, and the program that held the clipboard goes on serving: another program then reads its
// whole text. A text over what a paste takes is refused as soon as its size is told, and the
// program lets the holder send it on unread; a shorter one is being pasted. Ended while a copy's
// text is on its way to the clipboard (the rows "copy"), with another program waiting for that
// text, the program ends as ever, and the waiting program is answered (with nothing, or with the
// whole text where it landed first) as it ends.
TEST(GtkSerialVostraStudio, EndedDuringAPasteOrACopyTheProgramLeavesNoOtherProgramWaiting) {
    std::ifstream table(std::string(KELVO_TEST_DATA_DIR) + "/program/sigterm_moments.txt");
    ASSERT_TRUE(table.is_open());
    int rows = 0;
    for (std::string moment; std::getline(table, moment);) {
        const bool copies = moment.starts_with("copy ");
        if (!moment.starts_with("paste ") && !copies) continue;
        SCOPED_TRACE(moment);
        ++rows;
        StartedProgram program("vostra-studio-paste-end-" + std::to_string(rows));
        ASSERT_TRUE(program.run->started());
        const std::string text = program.folder + "/text.txt";
        const auto size = static_cast<std::size_t>(std::stoi(moment.substr(moment.find(' ') + 1)));
        // A copy's text in lines, as a document's is.
        std::string lines;
        for (int i = 0; copies && lines.size() < size << 20; ++i)
            lines += "line " + std::to_string(i) + " of the text\n";
        std::ofstream(text) << (copies ? lines : std::string(size << 20, 'x')) << "end";
        clipboardOwned(true);
        OtherProgramsCopy holder(text);
        ASSERT_TRUE(testing::waitUntil(30s, [] { return clipboardOwned(); }));
        const Window held = clipboardOwner();
        ASSERT_TRUE(program.takesKeys()) << testing::readFile(program.folder + "/stderr.txt");
        const auto keys = moment.substr(moment.find(", ") + 2);
        const std::string read = program.folder + "/read.txt";
        std::optional<ClipboardReader> reader;
        if (copies) {
            // The text pasted, all of it copied; the copy's claim taken, the text still on its way.
            ASSERT_TRUE(typeKeys("key ctrl+v ctrl+a ctrl+c"));
            ASSERT_TRUE(testing::waitUntil(60s, [&] { return clipboardOwner() != held; }));
            reader.emplace(read);
        }
        const auto start = std::chrono::steady_clock::now();
        if (keys.starts_with("SIGTERM")) {
            if (!copies) {
                ASSERT_TRUE(typeKeys("key ctrl+v"));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(keys.substr(8))));
            program.run->signal(SIGTERM);
        } else {
            ASSERT_TRUE(typeKeys(copies ? "key " + keys : "key ctrl+v " + keys));
        }
        EXPECT_TRUE(program.run->endsWith(0, 30s));
        std::printf("%s: ended %.2f s after %s\n", moment.c_str(),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                    copies ? "the copy's claim" : "Ctrl+V");
        EXPECT_TRUE(contains(program.lastTrace(), R"("name":"runtime.done")")) << program.lastTrace();
        if (copies) {
            EXPECT_TRUE(reader->endsWithin(10s)) << "the program that read the copy was left waiting";
            const std::string got = testing::readFile(read);
            EXPECT_TRUE(got.empty() || got == testing::readFile(text)) << "it read " << got.size() << " bytes";
            std::printf("%s: the program that read the copy got %s\n", moment.c_str(),
                        got.empty() ? "nothing" : "the whole text");
        } else {
            std::system(("timeout 20 xclip -selection clipboard -o > '" + read + "'").c_str());
            EXPECT_TRUE(testing::readFile(read) == testing::readFile(text))
                << "another program read " << testing::readFile(read).size() << " bytes";
        }
        if (!::testing::Test::HasFailure()) std::filesystem::remove_all(program.folder);
    }
    EXPECT_GE(rows, 7);
}

// Takes (and deletes) the property's value, and its type.
std::string takeProperty(Display* display, Window window, Atom property, Atom& type) {
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    type = None;
    XGetWindowProperty(display, window, property, 0, 1 << 24, True, AnyPropertyType, &type, &format, &items, &after,
                       &data);
    std::string value(reinterpret_cast<const char*>(data), data != nullptr ? items * (format / 8) : 0);
    if (data != nullptr) XFree(data);
    return value;
}

// What the clipboard's holder answers `window` asking for `target`, as a reader takes it (in
// pieces where it comes so, each taken `pause` after it came, `begun` called as the first comes);
// nothing where it refuses, or does not answer within `limit`.
std::optional<std::string> askClipboard(Display* display, Window window, const char* target,
                                        std::chrono::seconds limit = 10s,
                                        std::chrono::milliseconds pause = std::chrono::milliseconds(0),
                                        const std::function<void()>& begun = {}) {
    const Atom property = XInternAtom(display, "KELVO_READ", False);
    const Atom incr = XInternAtom(display, "INCR", False);
    XConvertSelection(display, XInternAtom(display, "CLIPBOARD", False), XInternAtom(display, target, False), property,
                      window, CurrentTime);
    XFlush(display);
    const auto until = std::chrono::steady_clock::now() + limit;
    std::string bytes;
    bool incremental = false;
    while (std::chrono::steady_clock::now() < until) {
        if (XPending(display) == 0) {
            pollfd readable{ConnectionNumber(display), POLLIN, 0};
            ::poll(&readable, 1, 10);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        Atom type = None;
        // (An answer to an earlier request, one that came too late, is another window's.)
        if (event.type == SelectionNotify && event.xselection.requestor == window && !incremental) {
            if (event.xselection.property == None) return std::nullopt;
            std::string value = takeProperty(display, window, property, type);
            // Deleting the INCR property asks for the first piece.
            incremental = type == incr;
            if (!incremental) return value;
        } else if (incremental && event.type == PropertyNotify && event.xproperty.atom == property &&
                   event.xproperty.state == PropertyNewValue) {
            if (bytes.empty() && begun) begun();
            std::this_thread::sleep_for(pause);
            const std::string piece = takeProperty(display, window, property, type);
            if (piece.empty()) return bytes;
            bytes += piece;
        }
    }
    return std::nullopt;
}

// A window of another program's that asks for the clipboard.
Window readerWindow(Display* display) {
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    return XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                         CWEventMask, &attributes);
}

// A clipboard keeper, a fork of this process: every 30 ms, from one window, it asks for what the
// clipboard holds as keepers do after each copy (TARGETS, UTF8_STRING, text/plain;charset=utf-8,
// STRING, TIMESTAMP), and keeps in `file` the text it read last; a round that went unanswered
// adds a line to `file`-missed.
struct ClipboardKeeper {
    explicit ClipboardKeeper(const std::string& file) {
        pid = ::fork();
        if (pid != 0) return;
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) ::_exit(1);
        const Window window = readerWindow(display);
        for (;;) {
            const auto round = std::chrono::steady_clock::now();
            std::optional<std::string> text;
            bool answered = askClipboard(display, window, "TARGETS").has_value();
            answered = answered && (text = askClipboard(display, window, "UTF8_STRING")).has_value();
            for (const char* target : {"text/plain;charset=utf-8", "STRING", "TIMESTAMP"}) {
                answered = answered && askClipboard(display, window, target).has_value();
            }
            if (answered) {
                std::ofstream(file + ".part", std::ios::binary) << *text;
                std::filesystem::rename(file + ".part", file);
            } else {
                std::ofstream(file + "-missed", std::ios::app) << "missed\n";
            }
            std::this_thread::sleep_until(round + 30ms);
        }
    }
    ~ClipboardKeeper() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ClipboardKeeper(const ClipboardKeeper&) = delete;
    ClipboardKeeper& operator=(const ClipboardKeeper&) = delete;

    pid_t pid = -1;
};

// Another program asks for the clipboard `times` times as `target` from one window, reading
// nothing, and ends; the number of its window.
Window askAndEnd(int times, const char* target) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return None;
    const Window window = readerWindow(display);
    for (int i = 0; i < times; ++i) {
        XConvertSelection(display, XInternAtom(display, "CLIPBOARD", False), XInternAtom(display, target, False),
                          XInternAtom(display, "KELVO_FLOOD", False), window, CurrentTime);
    }
    XCloseDisplay(display);
    return window;
}

// What a program that the display server gives the window number `number` reads from the
// clipboard: programs are started (and kept, so that each takes other numbers) until one's first
// window is given it, which asks once for UTF8_STRING. Nothing where none is given it.
// `given` tells whether one was.
std::optional<std::string> readGivenNumber(Window number, std::chrono::seconds limit = 10s, bool* given = nullptr) {
    std::vector<std::unique_ptr<Display, int (*)(Display*)>> programs;
    for (int tries = 0; tries < 64; ++tries) {
        programs.emplace_back(XOpenDisplay(nullptr), XCloseDisplay);
        if (!programs.back()) return std::nullopt;
        const Window window = readerWindow(programs.back().get());
        XSync(programs.back().get(), False);
        if (window != number) {
            std::this_thread::sleep_for(10ms);
            continue;
        }
        if (given != nullptr) *given = true;
        return askClipboard(programs.back().get(), window, "UTF8_STRING", limit);
    }
    return std::nullopt;
}

// A clipboard keeper follows a held Ctrl+C, copy by copy, and keeps the last copy; a program that
// asked far more than a reader does, and ended, holds no answer back from the next program given
// its window's number, which reads the copy, and hands it none of its own.
TEST(GtkSerialVostraStudio, AKeeperFollowsAHeldCopyAndAReaderAfterAFloodReadsTheCopy) {
    StartedProgram program("vostra-studio-keeper");
    ASSERT_TRUE(program.run->started());
    ASSERT_TRUE(program.takesKeys()) << testing::readFile(program.folder + "/stderr.txt");
    ASSERT_TRUE(typeKeys("type 'alpha beta gamma'") && typeKeys("key ctrl+a ctrl+c"));
    ASSERT_TRUE(testing::waitUntil(kShowing, [] { return clipboardText() == "alpha beta gamma"; })) << clipboardText();
    const std::string kept = program.folder + "/kept.txt";
    {
        ClipboardKeeper keeper(kept);
        ASSERT_TRUE(testing::waitUntil(kShowing, [&] { return testing::readFile(kept) == "alpha beta gamma"; }));
        // Ctrl+C held: the key repeats 30 times a second.
        std::string held;
        for (int i = 0; i < 60; ++i) held += " ctrl+c";
        ASSERT_TRUE(typeKeys("key --delay 33" + held) && typeKeys("key ctrl+End ctrl+shift+Left ctrl+c"));
        EXPECT_TRUE(testing::waitUntil(kShowing, [&] { return testing::readFile(kept) == "gamma"; }))
            << "the keeper kept " << testing::readFile(kept);
    }
    EXPECT_FALSE(std::filesystem::exists(kept + "-missed")) << testing::readFile(kept + "-missed");
    EXPECT_EQ(clipboardText(), "gamma");
    // (The answers meant for the program that went are on their way as the next one asks: a few
    // rounds each.)
    for (int round = 0; round < 12; ++round) {
        const char* target = std::array{"TARGETS", "UTF8_STRING", "COMPOUND_TEXT"}[round % 3];
        SCOPED_TRACE(target);
        const Window flooded = askAndEnd(300, target);
        ASSERT_NE(flooded, None);
        const std::optional<std::string> read = readGivenNumber(flooded);
        EXPECT_TRUE(read && *read == "gamma") << "it read " << (read ? "\"" + *read + "\"" : "nothing");
    }
    program.run->signal(SIGTERM);
    EXPECT_TRUE(program.run->endsWith(0, 30s));
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(program.folder);
}

// Another program, a fork of this process, that runs `body` until it is ended.
struct OtherProgram {
    template <typename Body>
    explicit OtherProgram(Body body) {
        pid = ::fork();
        if (pid != 0) return;
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) ::_exit(1);
        body(display);
        ::_exit(0);
    }
    ~OtherProgram() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    pid_t pid = -1;
};

// Round trips of another program to the display server, one after another, from a connection of
// its own (a thread of this process): when the one on its way was asked, when the last one that
// came back was, and the longest any took.
class RoundTrips {
public:
    using Clock = std::chrono::steady_clock;
    RoundTrips() : display_(XOpenDisplay(nullptr), XCloseDisplay), thread_([this] { run(); }) {}
    ~RoundTrips() { end(); }
    RoundTrips(const RoundTrips&) = delete;
    RoundTrips& operator=(const RoundTrips&) = delete;

    [[nodiscard]] bool connected() const { return display_ != nullptr; }
    // Whether one has been on its way for `age` or longer.
    [[nodiscard]] bool waitedFor(Clock::duration age) const {
        const Clock::rep asked = asked_;
        return asked != 0 && Clock::now().time_since_epoch().count() - asked >= age.count();
    }
    // Whether one asked at `moment` or later came back.
    [[nodiscard]] bool answeredSince(Clock::time_point moment) const {
        return answered_ >= moment.time_since_epoch().count();
    }
    // Ends them, once the one on its way came back; the longest any took.
    long end() {
        going_ = false;
        if (thread_.joinable()) thread_.join();
        return longestMs_;
    }

private:
    void run() {
        while (display_ && going_) {
            const Clock::time_point asked = Clock::now();
            asked_ = asked.time_since_epoch().count();
            XSync(display_.get(), False);
            asked_ = 0;
            answered_ = asked.time_since_epoch().count();
            const long took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count();
            longestMs_ = std::max(longestMs_.load(), took);
            std::this_thread::sleep_for(2ms);
        }
    }

    std::unique_ptr<Display, int (*)(Display*)> display_;
    std::atomic<bool> going_{true};
    std::atomic<Clock::rep> asked_{0};
    std::atomic<Clock::rep> answered_{0};
    std::atomic<long> longestMs_{0};
    std::thread thread_;
};

// The program `pid` stopped again and again, mostly while it answers: once a round trip of another
// program has waited a millisecond (the display server busy, or held for the program), or else
// after a tenth of a second. Each stop lasts until a round trip asked after it came back (the
// server serves other programs), for `kStopped` at most: one that waited that long was held for
// the stopped program. So for 4 s, or until a stop lasted `kStopped`; then once for `kStopped`
// all the same where none did. How many stops there were.
constexpr auto kStopped = 3s;
int stopAgainAndAgain(pid_t pid, const RoundTrips& trips) {
    using Clock = RoundTrips::Clock;
    const auto stopOnce = [&](bool whole) {
        for (const Clock::time_point calm = Clock::now() + 100ms; !trips.waitedFor(1ms) && Clock::now() < calm;)
            std::this_thread::sleep_for(500us);
        ::kill(pid, SIGSTOP);
        const Clock::time_point stopped = Clock::now();
        while ((whole || !trips.answeredSince(stopped)) && Clock::now() < stopped + kStopped)
            std::this_thread::sleep_for(1ms);
        ::kill(pid, SIGCONT);
        return !trips.answeredSince(stopped);
    };
    int stops = 0;
    bool held = false;
    for (const Clock::time_point end = Clock::now() + 4s; Clock::now() < end && !held; ++stops) {
        held = stopOnce(false);
        std::this_thread::sleep_for(20ms);
    }
    if (!held) {
        stopOnce(true);
        ++stops;
    }
    return stops;
}

// The program stopped (as a debugger's breakpoint or Ctrl+Z in a terminal stops it) again and
// again, mostly while it answers, while other programs read its long copy again and again and
// another asks as fast as it can: every other program's round trips to the display server go on
// while it stands still (a server grab held by a stopped program would hold them until it goes on),
// and once it goes on, a reader reads the copy whole.
TEST(GtkSerialVostraStudio, TheProgramStoppedHoldsNoOtherProgramBack) {
    StartedProgram program("vostra-studio-stopped");
    ASSERT_TRUE(program.run->started());
    ASSERT_TRUE(program.takesKeys()) << testing::readFile(program.folder + "/stderr.txt");
    std::string text;
    for (int i = 0; text.size() < 3u << 20; ++i) text += "line " + std::to_string(i) + " of a long copy\n";
    const std::string file = program.folder + "/long.txt";
    std::ofstream(file, std::ios::binary) << text;
    {
        OtherProgramsCopy pasted(file);
        ASSERT_TRUE(testing::waitUntil(kShowing, [&] { return clipboardText() == text; }));
        ASSERT_TRUE(typeKeys("key ctrl+v ctrl+a ctrl+c"));
        ASSERT_TRUE(testing::waitUntil(kShowing, [&] {
            return pasted.pid > 0 && ::waitpid(pasted.pid, nullptr, WNOHANG) != 0;
        })) << "the program's copy did not take the clipboard";
        pasted.pid = -1;
    }
    ASSERT_TRUE(testing::waitUntil(kShowing, [&] { return clipboardText() == text; }));
    std::vector<std::unique_ptr<OtherProgram>> others;
    for (int reader = 0; reader < 4; ++reader) {
        others.push_back(std::make_unique<OtherProgram>([](Display* display) {
            for (const Window window = readerWindow(display);;) askClipboard(display, window, "UTF8_STRING");
        }));
    }
    others.push_back(std::make_unique<OtherProgram>([](Display* display) {
        const Window window = readerWindow(display);
        for (;;) {
            for (int i = 0; i < 64; ++i) {
                XConvertSelection(display, XInternAtom(display, "CLIPBOARD", False),
                                  XInternAtom(display, "TARGETS", False), XInternAtom(display, "KELVO_FLOOD", False),
                                  window, CurrentTime);
            }
            XSync(display, True);
        }
    }));
    RoundTrips trips;
    ASSERT_TRUE(trips.connected());
    const int stops = stopAgainAndAgain(program.run->pid(), trips);
    const long longestMs = trips.end();
    others.clear();
    // Far longer than a round trip on a busy machine, far shorter than the program stood still.
    EXPECT_LT(longestMs, 2000) << "another program waited for the stopped program";
    std::printf("the program was stopped %d times; the longest round trip of another program took %ld ms\n", stops,
                longestMs);
    // What the flood made the server queue for the program is read first: half a second here, a
    // minute where every allocation records its caller's stack (the sanitizers' build), as each
    // event read is one.
    EXPECT_TRUE(testing::waitUntil(3 * kShowing, [&] { return clipboardText() == text; })) << "the copy was lost";
    program.run->signal(SIGTERM);
    EXPECT_TRUE(program.run->endsWith(0, 30s));
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(program.folder);
}

// A program that asks the clipboard's holder for TARGETS as fast as it can from a window of its own,
// reading nothing (a broken clipboard keeper in a loop does so), until it is ended (SIGKILL: it
// goes at once, with requests on their way); a fork of this process.
struct Flood {
    Flood() {
        int told[2] = {-1, -1};
        if (::pipe(told) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            Display* display = XOpenDisplay(nullptr);
            if (display == nullptr) ::_exit(1);
            const Window asking = readerWindow(display);
            XSync(display, False);
            if (::write(told[1], &asking, sizeof asking) != sizeof asking) ::_exit(1);
            const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
            const Atom targets = XInternAtom(display, "TARGETS", False);
            const Atom property = XInternAtom(display, "KELVO_FLOOD", False);
            for (;;) XConvertSelection(display, clipboard, targets, property, asking, CurrentTime);
        }
        ::close(told[1]);
        if (pid < 0 || ::read(told[0], &window, sizeof window) != sizeof window) window = None;
        ::close(told[0]);
    }
    ~Flood() { end(); }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

    void end() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }

    pid_t pid = -1;
    Window window = None;
};

// The times the clipboard changed hands since it was made (a copy, or the editor taking the
// clipboard over from a new window), as a program that follows the clipboard is told of them.
class ClipboardChanges {
public:
    ClipboardChanges() : display_(XOpenDisplay(nullptr), XCloseDisplay) {
        int error = 0;
        if (!display_ || !XFixesQueryExtension(display_.get(), &event_, &error)) return;
        XFixesSelectSelectionInput(display_.get(), DefaultRootWindow(display_.get()),
                                   XInternAtom(display_.get(), "CLIPBOARD", False), XFixesSetSelectionOwnerNotifyMask);
        XSync(display_.get(), False);
    }

    int count() {
        for (XEvent event; display_ && XPending(display_.get()) > 0;) {
            XNextEvent(display_.get(), &event);
            count_ += event.type == event_ + XFixesSelectionNotify;
        }
        return count_;
    }

private:
    std::unique_ptr<Display, int (*)(Display*)> display_;
    int event_ = 0;
    int count_ = 0;
};

// How long another program's request may wait for the editor's answer while programs flood it: far
// longer than it takes on a slow, busy machine (a second at most), far shorter than the floods last
// (they go on until the row's checks are done).
constexpr auto kFloodedAnswer = 30s;
// As long, for a request that may have gone with the editor's taking the clipboard over (asked
// again then).
constexpr auto kAnsweredOrTakenOver = 10s;
// How long a keeper that reads through GTK may take to keep a new copy: far longer than its half
// second between reads, on a slow, busy machine too; far shorter than GTK waits for an answer
// before it asks anew (its requests held meanwhile).
constexpr auto kKeeperSees = 8s;

// Programs flooding the clipboard (asking the editor for its copy as fast as they can) keep no
// other program from the copy, whether the editor runs as ever, on a slower machine, or is stopped
// for moments meanwhile: readers, a clipboard keeper and a reader of a long copy are answered while
// the floods go on; and a program given the number of a flooder's window, as the flooder ends, gets
// no answer meant for it (clipboard_floods.txt).
TEST(GtkSerialVostraStudio, ProgramsFloodingTheClipboardKeepNoOtherProgramFromTheCopy) {
    StartedProgram program("vostra-studio-floods");
    ASSERT_TRUE(program.run->started());
    ASSERT_TRUE(program.takesKeys()) << testing::readFile(program.folder + "/stderr.txt");
    const pid_t pid = program.run->pid();
    std::string copy = "alpha beta gamma";
    ASSERT_TRUE(typeKeys("type '" + copy + "'") && typeKeys("key ctrl+a ctrl+c"));
    ASSERT_TRUE(testing::waitUntil(kShowing, [&] { return clipboardText() == copy; })) << clipboardText();
    std::unique_ptr<Display, int (*)(Display*)> reading(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_TRUE(reading);
    const auto read = [&](const char* target, std::chrono::seconds limit = kFloodedAnswer) {
        const Window window = readerWindow(reading.get());
        std::optional<std::string> got = askClipboard(reading.get(), window, target, limit);
        XDestroyWindow(reading.get(), window);
        return got;
    };
    // As `ask` (a reader's or a keeper's questions), asked again where it went unanswered, or was
    // refused, as the editor took the clipboard over from a new window (on a busy machine its
    // display server may fall far behind in handing it a flood's requests): a request asked in
    // those moments goes unanswered, and one of a window that asked a moment before is refused.
    const Atom clipboard = XInternAtom(reading.get(), "CLIPBOARD", False);
    ClipboardChanges changes;
    const auto acrossTakeOvers = [&](const auto& ask) {
        for (int attempt = 0;; ++attempt) {
            const int before = changes.count();
            const auto got = ask(attempt < 3 ? kAnsweredOrTakenOver : kFloodedAnswer);
            if (got || attempt == 3 || changes.count() == before) return got;
        }
    };
    std::mt19937 random(20261213);
    std::ifstream table(std::string(KELVO_TEST_DATA_DIR) + "/program/clipboard_floods.txt");
    ASSERT_TRUE(table.is_open());
    for (std::string row; std::getline(table, row);) {
        if (row.empty() || row.starts_with('#')) continue;
        SCOPED_TRACE(row);
        std::vector<std::unique_ptr<Flood>> floods;
        std::optional<Slowed> slowed;
        std::vector<std::pair<std::string, std::unique_ptr<OtherProgram>>> readings;
        std::optional<OtherProgram> keeper;
        std::istringstream steps(row + " ; ");
        for (std::string step; std::getline(steps >> std::ws, step, ';');) {
            step.erase(step.find_last_not_of(' ') + 1);
            const std::string last = step.substr(step.find_last_of(' ') + 1);
            const int count = std::isdigit(static_cast<unsigned char>(last[0])) != 0 ? std::stoi(last) : 0;
            if (step.starts_with("copy long")) {
                copy.clear();
                const std::size_t mebibytes = count != 0 ? static_cast<std::size_t>(count) : 3;
                for (int i = 0; copy.size() < mebibytes << 20; ++i)
                    copy += "line " + std::to_string(i) + " of a long copy\n";
                const std::string file = program.folder + "/long.txt";
                std::ofstream(file, std::ios::binary) << copy;
                OtherProgramsCopy pasted(file);
                ASSERT_TRUE(testing::waitUntil(kShowing, [&] { return clipboardText() == copy; }));
                ASSERT_TRUE(typeKeys("key ctrl+v ctrl+a ctrl+c"));
                ASSERT_TRUE(testing::waitUntil(kShowing, [&] {
                    return pasted.pid > 0 && ::waitpid(pasted.pid, nullptr, WNOHANG) != 0;
                })) << "the program's copy did not take the clipboard";
                pasted.pid = -1;
                ASSERT_TRUE(testing::waitUntil(kShowing, [&] { return clipboardText() == copy; }));
            } else if (step.starts_with("floods ")) {
                for (int i = 0; i < count; ++i) {
                    floods.push_back(std::make_unique<Flood>());
                    ASSERT_NE(floods.back()->window, None) << "a flooding program did not start";
                }
                // They have the editor's queue at the display server long by now, were it behind.
                std::this_thread::sleep_for(1s);
            } else if (step == "slowed") {
                ASSERT_GT(displayServer(), 0) << "no display server of this display was found";
                slowed.emplace(pid);
            } else if (step.starts_with("reading ")) {
                for (int i = 0; i < count; ++i) {
                    const std::string file = program.folder + "/read-" + std::to_string(i) + ".txt";
                    const auto readSlowly = [file](Display* display) {
                        const std::optional<std::string> got =
                            askClipboard(display, readerWindow(display), "UTF8_STRING", kFloodedAnswer, 300ms,
                                         [&] { std::ofstream(file + "-begun").put('1'); });
                        std::ofstream(file, std::ios::binary) << got.value_or("(nothing)");
                    };
                    readings.emplace_back(file, std::make_unique<OtherProgram>(readSlowly));
                }
                // (What is asked while the editor is stopped may go unanswered: they read on from then.)
                for (const auto& reading : readings) {
                    ASSERT_TRUE(testing::waitUntil(kFloodedAnswer, [&] {
                        return std::filesystem::exists(reading.first + "-begun");
                    })) << "a reader taking a piece at a time was never answered";
                }
            } else if (step == "read") {
                for (auto& [file, reader] : readings) {
                    OtherProgram& ended = *reader;
                    EXPECT_TRUE(testing::waitUntil(2 * kFloodedAnswer, [&] {
                        return ::waitpid(ended.pid, nullptr, WNOHANG) == ended.pid && (ended.pid = -1);
                    })) << "a reader taking a piece at a time never ended";
                    const std::string got = testing::readFile(file);
                    EXPECT_TRUE(got == copy) << "a reader taking a piece at a time read " << howDiffers(got, copy);
                }
                readings.clear();
            } else if (step == "gtk keeper") {
                keeper.emplace([kept = program.folder + "/kept.txt"](Display*) {
                    ::execl(KELVO_GTK_CLIPBOARD_KEEPER, KELVO_GTK_CLIPBOARD_KEEPER, kept.c_str(), nullptr);
                });
                ASSERT_TRUE(testing::waitUntil(kShowing,
                                               [&] { return testing::readFile(program.folder + "/kept.txt") == copy; }))
                    << "the keeper kept " << testing::readFile(program.folder + "/kept.txt").size() << " bytes";
            } else if (step == "copy again") {
                // A word of its own, typed at the document's end and copied.
                copy = "word" + std::to_string(random() % 100000);
                ASSERT_TRUE(typeKeys("key ctrl+End") && typeKeys("type ' " + copy + "'") &&
                            typeKeys("key ctrl+shift+Left ctrl+c"));
                ASSERT_TRUE(testing::waitUntil(kShowing, [&] { return clipboardText() == copy; })) << clipboardText();
                if (keeper) {
                    EXPECT_TRUE(testing::waitUntil(
                        kKeeperSees, [&] { return testing::readFile(program.folder + "/kept.txt") == copy; }))
                        << "the keeper had not kept the copy " << kKeeperSees.count() << " s after it";
                }
            } else if (step.starts_with("readers ")) {
                for (int i = 0; i < count; ++i) {
                    const std::optional<std::string> got =
                        acrossTakeOvers([&](std::chrono::seconds limit) { return read("UTF8_STRING", limit); });
                    ASSERT_TRUE(got && *got == copy)
                        << "reader " << i << " read " << (got ? std::to_string(got->size()) + " bytes" : "nothing");
                }
            } else if (step.starts_with("keeper ")) {
                // As a keeper asks after each copy, ten times a second, from one window.
                const Window window = readerWindow(reading.get());
                for (int round = 0; round < count; ++round) {
                    const auto asked = std::chrono::steady_clock::now();
                    const std::optional<std::string> got = acrossTakeOvers([&](std::chrono::seconds limit) {
                        return askClipboard(reading.get(), window, "TARGETS", limit)
                                   ? askClipboard(reading.get(), window, "UTF8_STRING", limit)
                                   : std::nullopt;
                    });
                    ASSERT_TRUE(got && *got == copy) << "round " << round;
                    std::this_thread::sleep_until(asked + 100ms);
                }
                XDestroyWindow(reading.get(), window);
            } else if (step.starts_with("asked stopped ")) {
                // The requests wait at the display server until the editor goes on, all at once.
                std::unique_ptr<Display, int (*)(Display*)> asking(XOpenDisplay(nullptr), XCloseDisplay);
                ASSERT_TRUE(asking);
                const Atom property = XInternAtom(asking.get(), "KELVO_READ", False);
                ::kill(pid, SIGSTOP);
                for (int i = 0; i < count; ++i) {
                    XConvertSelection(asking.get(), XInternAtom(asking.get(), "CLIPBOARD", False),
                                      XInternAtom(asking.get(), "UTF8_STRING", False), property,
                                      readerWindow(asking.get()), CurrentTime);
                }
                XSync(asking.get(), False);
                ::kill(pid, SIGCONT);
                int answered = 0;
                const auto until = std::chrono::steady_clock::now() + kFloodedAnswer;
                while (answered < count && std::chrono::steady_clock::now() < until) {
                    pollfd readable{ConnectionNumber(asking.get()), POLLIN, 0};
                    if (XPending(asking.get()) == 0) ::poll(&readable, 1, 100);
                    for (XEvent event; XPending(asking.get()) > 0;) {
                        XNextEvent(asking.get(), &event);
                        answered += event.type == SelectionNotify && event.xselection.property == property;
                    }
                }
                EXPECT_EQ(answered, count) << "requests asked while the editor was stopped went unanswered";
            } else if (step.starts_with("stops ") || step.starts_with("long stops ")) {
                // What is asked while the editor is stopped, or the moment it goes on, goes
                // unanswered where it takes the clipboard over from a new window: the reader asks
                // once it did, or answers again.
                for (int i = 0; i < count; ++i) {
                    const Window before = XGetSelectionOwner(reading.get(), clipboard);
                    ::kill(pid, SIGSTOP);
                    const bool whole = step.starts_with("long ");
                    std::this_thread::sleep_for(std::chrono::milliseconds(whole ? 1000 : 50 + random() % 550));
                    ::kill(pid, SIGCONT);
                    ASSERT_TRUE(testing::waitUntil(
                        kFloodedAnswer,
                        [&] { return XGetSelectionOwner(reading.get(), clipboard) != before || read("TARGETS", 1s); }))
                        << "the editor did not answer again after stop " << i;
                    const std::optional<std::string> got =
                        acrossTakeOvers([&](std::chrono::seconds limit) { return read("UTF8_STRING", limit); });
                    ASSERT_TRUE(got && *got == copy) << "after stop " << i << " a reader read "
                                                     << (got ? std::to_string(got->size()) + " bytes" : "nothing");
                }
            } else if (step == "ended") {
                // Each ends at once, its last requests on their way; another program is given its
                // window's number the moment the server has taken the end in.
                // (On a busy machine another program, the editor's own connections among them, may
                // be given a number first: each that a reading program was given is checked.)
                int given = 0;
                for (const auto& flood : floods) {
                    const Window gone = flood->window;
                    flood->end();
                    bool reached = false;
                    const int before = changes.count();
                    const std::optional<std::string> got = readGivenNumber(gone, kFloodedAnswer, &reached);
                    // (Where the editor took the clipboard over meanwhile, the request may have gone.)
                    if (!reached || (!got && changes.count() != before)) continue;
                    ++given;
                    EXPECT_TRUE(got && *got == copy) << "a program given the number of a flooder's window read "
                                                     << (got ? "\"" + got->substr(0, 40) + "\"" : "nothing");
                }
                EXPECT_GT(given, 0) << "no program was given the number of a flooder's window";
            } else {
                FAIL() << "unknown step " << step;
            }
        }
    }
    program.run->signal(SIGTERM);
    EXPECT_TRUE(program.run->endsWith(0, 30s));
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(program.folder);
}

}  // namespace
}  // namespace kelvo
