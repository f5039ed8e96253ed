// Reload in real windows (label "gtk"): a page given as HTML text comes again by the View menu's
// key and by the page's own reload (also while a frame of it navigates all the time) and after its
// process was killed (a dialog it asked for closing before it is back), a frame of it that reloads
// itself reloads alone, and a page whose before-unload handler asks gets WebKit's dialog before it
// is reloaded.

#include <signal.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "gtk_harness.hpp"
#include "gtk_waits.hpp"
#include "gtk_widgets.hpp"
#include "screen_input.hpp"
#include "support/brief_trace.hpp"
#include "web_page.hpp"

// After the test framework: the X headers define names (None, Bool) it uses.
#include <gdk/gdkx.h>

namespace kelvo {
namespace {

constexpr std::string_view kPage =
    "<!doctype html><p id=text>Inline page</p>"
    "<input id=field style='position:fixed;left:0;top:40px;width:100%;height:80%'>"
    "<script>addEventListener('beforeunload', e => { if (window.asks) { e.preventDefault(); e.returnValue = 'x'; } "
    "})</script>";

// What the page shows, and whether it is the document the test marked.
constexpr const char* kState =
    "(window.marked ? 'marked' : 'fresh') + ':' + (document.getElementById('text') || {textContent: 'empty'})"
    ".textContent + ':' + (document.getElementById('field') || {value: ''}).value";

GtkWidget* mainWindow() { return windowTitled("Vostra Studio"); }

void pressReloadKey() { putKeyPress(mainWindow(), GDK_KEY_r, GDK_CONTROL_MASK); }
void runInPage(const char* script) {
    evaluate(mainWebView(), script, [](const std::string&) {});
}

// One step of a test: it acts, then waits until the page shows what it awaits (or, for a step
// with `reached`, until that holds apart from the page).
struct Step {
    std::string awaited;  // what the step waits for, in words, for its failure
    std::function<void()> act;
    std::function<bool(const std::string&)> done;  // takes the page's state
    std::function<bool()> reached;                 // instead of `done`: not the page's state
    // What happens when the step is not done in time; without it, the test fails and stops.
    std::function<void()> late;
};

Step showing(std::string awaited, std::function<void()> act, std::string state) {
    return {std::move(awaited), std::move(act), [state](const std::string& seen) { return seen == state; }, {}, {}};
}

// The reloads the host asks for (the page loaded again once its process ended among them), held
// back while held: the page comes only once the test lets it, as from a web process slow to start.
struct HeldReload {
    void (*reload)(void* self, standin::ViewRef view) = nullptr;  // the backend's own; null: none held
    std::optional<standin::ViewRef> asked;                        // the web view asked for meanwhile
};
HeldReload heldReload;

void holdReloads() {
    standin::StandIn& gtk = standin::gtkStandIn();
    heldReload = {gtk.webviews.reload, std::nullopt};
    gtk.webviews.reload = [](void*, standin::ViewRef view) { heldReload.asked = view; };
}

// Lets reloads go on, and makes the one asked for meanwhile (if `asked`).
void releaseReloads(bool asked) {
    if (heldReload.reload == nullptr) return;
    standin::StandIn& gtk = standin::gtkStandIn();
    gtk.webviews.reload = std::exchange(heldReload.reload, nullptr);
    if (asked && heldReload.asked) gtk.webviews.reload(gtk.self, *heldReload.asked);
}

class GtkReload : public GtkHost {
protected:
    // Spent only when a step is never done: a page that comes again takes a second or less, far
    // longer on a slow, busy machine.
    static constexpr std::chrono::milliseconds kLimit = kWaitLimit;

    void loadPage(std::string_view page = kPage) {
        kelvo_appkit_load_window_webview(host, 1, page.data(), page.size(), 0, nullptr, 0, nullptr, 0, nullptr, 0, 0);
    }

    // Runs the host until every step has acted and reached what it awaits, one after another; a
    // step that has not within kLimit fails the test with what it awaited and what the page
    // showed. The page's state is what `script` gives, asked for again as soon as it answered.
    void runSteps(std::deque<Step> steps, const char* script = kState) {
        pending = std::move(steps);
        startStep();
        if (!finished) poller = gtk().loop.startTimer(gtk().self, 20'000'000, true, [this, script] { poll(script); });
        run();
        stopPolling();
    }

    // The polls and the page's answers end with the test: the main loop outlives it, and would
    // run them in the next test.
    void TearDown() override {
        releaseReloads(false);
        stopPolling();
        *alive = false;
        gtk().trace = TraceLog{};  // a test's sink goes with the test
        GtkHost::TearDown();
    }

    std::string last;

private:
    void poll(const char* script) {
        if (finished) return;
        if (std::chrono::steady_clock::now() > deadline) {
            stepLate();
            return;
        }
        if (pending.front().reached) {
            if (pending.front().reached()) stepDone();
            return;
        }
        WebKitWebView* view = mainWebView();
        if (view == nullptr || asking) return;
        asking = true;
        evaluate(view, script, [this, alive = alive](const std::string& state) {
            if (!*alive) return;
            asking = false;
            last = state;
            if (!finished && !pending.front().reached && pending.front().done(state)) stepDone();
        });
    }
    void stopPolling() {
        if (poller != 0) gtk().loop.cancelTimer(gtk().self, poller);
        poller = 0;
    }
    void startStep() {
        if (pending.empty()) {
            finished = true;
            stopPolling();
            kelvo_appkit_stop(host);
            return;
        }
        deadline = std::chrono::steady_clock::now() + kLimit;
        if (pending.front().act) pending.front().act();
    }
    void stepDone() {
        pending.pop_front();
        startStep();
    }
    void stepLate() {
        Step step = std::move(pending.front());
        pending.pop_front();
        if (!step.late) {
            ADD_FAILURE() << "waited " << kLimit.count() / 1000 << " s for " << step.awaited << "; the page showed \""
                          << last << "\"";
            pending.clear();
        } else {
            step.late();
        }
        startStep();
    }

    std::deque<Step> pending;
    std::chrono::steady_clock::time_point deadline;
    bool asking = false;
    bool finished = false;
    standin::TimerId poller = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);  // false once the test ended
};

TEST_F(GtkReload, APageGivenAsHtmlComesAgainByTheKeyAndByItsOwnReload) {
    runSteps({
        showing(
            "the page", [this] { loadPage(); }, "fresh:Inline page:"),
        showing(
            "the page marked", [] { runInPage("window.marked = true"); }, "marked:Inline page:"),
        // Ctrl+R as the X server would deliver it: the View menu's Reload.
        showing("the page again after Ctrl+R", pressReloadKey, "fresh:Inline page:"),
        showing(
            "the page marked", [] { runInPage("window.marked = true"); }, "marked:Inline page:"),
        // The page's own reload, which its context menu's Reload item does too.
        showing(
            "the page again after its own reload", [] { runInPage("location.reload()"); }, "fresh:Inline page:"),
    });
}

// A page that leaves its text for an empty page of its own accord shows the empty page.
TEST_F(GtkReload, APageGivenAsHtmlThatGoesToABlankPageShowsIt) {
    int emptyAnswers = 0;
    runSteps({
        showing(
            "the page", [this] { loadPage(); }, "fresh:Inline page:"),
        // Empty, and still so when the page answered once more after it was seen empty, with the
        // web view loading nothing: had the empty page been taken for a reload of the text, the
        // text would be loading by then.
        {"the empty page, staying so",
         [] { runInPage("location.href = 'about:blank'"); },
         [&](const std::string& state) {
             emptyAnswers = state == "fresh:empty:" ? emptyAnswers + 1 : 0;
             return emptyAnswers >= 2 && !webkit_web_view_is_loading(mainWebView());
         },
         {},
         {}},
    });
    EXPECT_EQ(last, "fresh:empty:");
}

// Hands keys to the web view at once, as GTK hands on the display server's.
void handKeysToPage(int count) {
    gtk_widget_grab_focus(GTK_WIDGET(mainWebView()));
    GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
    key->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(mainWindow())));
    key->key.keyval = GDK_KEY_a;
    gdk_event_set_device(key, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    for (int i = 0; i < count; ++i) gtk_main_do_event(key);
    gdk_event_free(key);
}

// Kills every web process this program started (with SIGKILL, as a crash in one ends it); how
// many it killed. WebKit starts them as children of the program and names no process of a view.
int killWebProcesses() {
    int killed = 0;
    const std::string parent = std::to_string(getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // "pid (name) state ppid ...": the name may hold spaces, not a ")".
        const std::size_t end = line.rfind(')');
        if (end == std::string::npos || line.substr(end + 4, parent.size() + 1) != parent + " ") continue;
        std::ifstream commandLine(entry.path() / "cmdline");
        std::string program;
        std::getline(commandLine, program, '\0');
        if (program.ends_with("/WebKitWebProcess") && kill(std::stoi(pid), SIGKILL) == 0) killed += 1;
    }
    return killed;
}

// The page's process killed just after keys were handed to it: the page comes again, loaded anew,
// and takes the host's events (which wait for the keys handed before them: those the killed page
// never answered count as handled); the trace says that the process crashed and the page was
// loaded again.
TEST_F(GtkReload, APageWhoseProcessWasKilledComesAgain) {
    // The host's trace records: the name, then the record in brief.
    struct Traces {
        std::vector<std::string> records;
        // Result<void> is Status, a name the X headers take.
        static Result<void> write(void* context, const TraceRecord& record) {
            static_cast<Traces*>(context)->records.push_back(std::string(record.name) + " " +
                                                             testing::briefTrace(record));
            return {};
        }
    } traces;
    gtk().trace = TraceLog{TraceSink{&traces, &Traces::write}, true, 0};
    int killed = 0;
    runSteps({
        showing(
            "the page", [this] { loadPage(); }, "fresh:Inline page:"),
        showing(
            "the page marked", [] { runInPage("window.marked = true"); }, "marked:Inline page:"),
        showing(
            "the page again after its process was killed",
            [&killed] {
                handKeysToPage(6);
                killed = killWebProcesses();
            },
            "fresh:Inline page:"),
        showing(
            "the page marked by the host's event",
            [this] {
                runInPage("vexa.on('test:mark', () => { window.marked = true; })");
                kelvo_appkit_emit_window_event(host, 1, "test:mark", 9, "{}", 2);
            },
            "marked:Inline page:"),
    });
    EXPECT_GE(killed, 1);
    EXPECT_EQ(traces.records, std::vector<std::string>{"webview.process_ended warn:1:main:crashed:true"});
}

// Those that type into the page and click: they run alone.
using GtkSerialReload = GtkReload;

// Runs `then` on the main loop once `condition` holds (asked every 20 ms), or once `limit` passed
// without it.
void onceOrLate(std::function<bool()> condition, std::chrono::milliseconds limit, std::function<void()> then) {
    struct Waiting {
        std::function<bool()> condition;
        std::function<void()> then;
        std::chrono::steady_clock::time_point end;
        standin::TimerId timer = 0;
    };
    auto waiting = std::make_shared<Waiting>(
        Waiting{std::move(condition), std::move(then), std::chrono::steady_clock::now() + limit});
    standin::StandIn& gtk = standin::gtkStandIn();
    waiting->timer = gtk.loop.startTimer(gtk.self, 20'000'000, true, [waiting] {
        if (!waiting->condition() && std::chrono::steady_clock::now() < waiting->end) return;
        standin::StandIn& loop = standin::gtkStandIn();
        loop.loop.cancelTimer(loop.self, waiting->timer);
        waiting->then();
    });
}

// A page that notes the keys it is typed: characters as they are, other keys by name in <>.
constexpr std::string_view kTypingPage =
    "<!doctype html><p>Typing page</p><script>window.typed = '';"
    "addEventListener('keydown', e => { typed += e.key.length === 1 ? e.key : '<' + e.key + '>'; })</script>";

constexpr const char* kFreshWithBridge = "String(!window.marked && typeof vexa === 'object')";

// A page's request for a Save dialog, handled as the runtime handles one: the dialog's answer
// (its length; 0: cancelled) and that of a dialog asked for once the page had gone.
struct AskedUnderADialog {
    KelvoAppKitHost* host = nullptr;
    std::optional<std::uint64_t> answered;
    std::optional<std::uint64_t> askedAfter;
};

// Shows the Save dialog from inside the handling of the page's request, as the runtime does;
// `watch` runs every 20 ms while it runs. Its answer's length.
std::uint64_t showSaveDialog(KelvoAppKitHost* host, std::function<void()> watch) {
    standin::StandIn& gtk = standin::gtkStandIn();
    const standin::TimerId watcher = gtk.loop.startTimer(gtk.self, 20'000'000, true, std::move(watch));
    KelvoSaveDialogOptions options;
    options.defaultName = "name.vrs";
    options.defaultNameLength = 8;
    char path[4096];
    const std::uint64_t length = kelvo_appkit_show_save_dialog(host, &options, path, sizeof path);
    gtk.loop.cancelTimer(gtk.self, watcher);
    return length;
}

// The page asks for a dialog (which the test closes with the page). Once the page is back, the
// gone page asks again: no dialog shows.
void askUnderADialog(void* context, std::uint64_t, const char*, std::uint64_t, const char*, std::uint64_t, const char*,
                     std::uint64_t) {
    auto& asked = *static_cast<AskedUnderADialog*>(context);
    asked.answered = showSaveDialog(asked.host, [] {});
    if (!pumpUntil([] { return evaluateNow(mainWebView(), kFreshWithBridge) == "true"; }, kWaitLimit)) return;
    asked.askedAfter = showSaveDialog(asked.host, [] {
        if (GtkDialog* shown = shownFileChooser()) {
            ADD_FAILURE() << "a dialog showed for a page that had gone";
            gtk_dialog_response(shown, GTK_RESPONSE_CANCEL);
        }
    });
}

// The page's process killed under the Save dialog it asked for, its reload held back (steps run
// on the main loop, each once the last is done): the dialog must close once the host has heard of
// the end, before the page is back, for as long as it may take on a slow machine; a name and
// Return are typed at the window then, as a user types, and the page comes once they reached the
// program.
struct KilledUnderADialog {
    KelvoAppKitHost* host = nullptr;
    int killed = 0;
    bool closedWhileHeld = false;
    bool typed = false;
    std::thread typist;

    // Once the dialog shows.
    void start() {
        when(
            host, "the Save dialog", [] { return shownFileChooser() != nullptr; }, [this] { kill(); });
    }
    void kill() {
        holdReloads();
        killed = killWebProcesses();
        when(
            host, "the host to hear of the process's end", [] { return heldReload.asked.has_value(); },
            [this] { onceOrLate([] { return shownFileChooser() == nullptr; }, kWaitLimit, [this] { type(); }); });
    }
    // Typed whether the dialog closed or not (at it, then).
    void type() {
        closedWhileHeld = shownFileChooser() == nullptr;
        const unsigned long xid = gdk_x11_window_get_xid(gtk_widget_get_window(mainWindow()));
        pointerLater(typist, "windowfocus --sync " + std::to_string(xid) + " key --delay 50 n a m e Return",
                     [this] { letThePageCome(); });
    }
    // Once the keys typed reached the program: those the display server sent before the answer to
    // this round trip, handled before the idle at low priority runs.
    void letThePageCome() {
        gdk_display_sync(gdk_display_get_default());
        g_idle_add_full(
            G_PRIORITY_LOW,
            [](gpointer) {
                releaseReloads(true);
                return G_SOURCE_REMOVE;
            },
            nullptr, nullptr);
        typed = true;
    }
};

// A Save dialog the page asked for, up when the page's process is killed, closes with the page,
// answered as cancelled, once the host has heard of the end, before the page is back (held back
// here). A name and Return typed at the window then are not taken by the dialog, which could save
// nothing: they reach the page once it is back. The gone page asking again shows no dialog.
TEST_F(GtkSerialReload, ADialogOfAPageWhoseProcessEndedClosesWithIt) {
    AskedUnderADialog asked;
    asked.host = host;
    kelvo_appkit_set_bridge_callback(host, askUnderADialog, &asked);
    KilledUnderADialog killing;
    killing.host = host;
    std::string shown;  // whether the page loaded again has come, and the keys it was typed
    after(0, [&] {
        loadPage(kTypingPage);
        if (pumpUntil([] { return evaluateNow(mainWebView(), "String(typeof vexa === 'object')") == "true"; },
                      kLimit)) {
            killing.start();
            evaluateNow(mainWebView(), "window.marked = true; vexa.invoke('test.save'); 'asked'");
            pumpUntil([&] { return asked.askedAfter.has_value(); }, 3 * kLimit);
            const std::string state = std::string(kFreshWithBridge) + " + ':' + window.typed";
            pumpUntil([&] { return (shown = evaluateNow(mainWebView(), state)) == "true:name<Enter>"; }, kLimit);
            pumpUntil([&] { return killing.typed; }, kLimit);
        }
        kelvo_appkit_stop(host);
    });
    run();
    if (killing.typist.joinable()) killing.typist.join();
    EXPECT_GE(killing.killed, 1);
    EXPECT_TRUE(killing.closedWhileHeld) << "the dialog stayed up once the host heard of the process's end";
    EXPECT_EQ(asked.answered, std::optional<std::uint64_t>(0)) << "the dialog answered a name";
    EXPECT_EQ(shown, "true:name<Enter>") << "the keys typed once the dialog closed did not reach the page";
    EXPECT_EQ(asked.askedAfter, std::optional<std::uint64_t>(0)) << "the page did not come again";
}

// A page with two frames: one at "about:blank" that the page wrote into, one from its own text.
constexpr std::string_view kFramedPage =
    "<!doctype html><p id=text>Framed page</p><iframe id=blank></iframe>"
    "<iframe srcdoc=\"<script>parent.docLoads = (parent.docLoads || 0) + 1</script><p>own text</p>\"></iframe>"
    "<script>window.blankLoads = 0;"
    "document.getElementById('blank').addEventListener('load', () => blankLoads++);"
    "frames[0].document.body.innerHTML = '<p id=inner>written</p>';</script>";

// The top page's mark, the blank frame's loads and whether it holds what was written into it, the
// other frame's loads, and the top page's text.
constexpr const char* kFramedState =
    "(window.kept || 'fresh') + ':' + window.blankLoads + ':' +"
    "(frames[0].document.getElementById('inner') ? 'written' : 'empty') + ':' + (window.docLoads || 0) + ':' +"
    "(document.getElementById('text') || {textContent: 'none'}).textContent";

TEST_F(GtkReload, AFrameThatReloadsItselfReloadsAloneAndThePageKeepsItsState) {
    // The blank frame's loads before its reload (its first load may be counted or not).
    std::string loads;
    runSteps(
        {
            // Laid out, with both frames loaded.
            {"the page with both frames loaded",
             [this] { loadPage(kFramedPage); },
             [&](const std::string& state) {
                 if (!state.starts_with("fresh:") || !state.ends_with(":written:1:Framed page")) return false;
                 loads = state.substr(6, state.find(':', 6) - 6);
                 return true;
             },
             {},
             {}},
            // The page is marked, then its blank frame reloads: it loads again, empty as a blank
            // frame comes.
            {"the blank frame loaded again, empty, in the marked page",
             [] { runInPage("window.kept = 'kept'; frames[0].eval('location.reload()')"); },
             [&](const std::string& state) {
                 return state == "kept:" + std::to_string(std::stoi(loads) + 1) + ":empty:1:Framed page";
             },
             {},
             {}},
            {"the other frame loaded again in the marked page",
             [] { runInPage("frames[1].eval('location.reload()')"); },
             [&](const std::string& state) {
                 return state == "kept:" + std::to_string(std::stoi(loads) + 1) + ":empty:2:Framed page";
             },
             {},
             {}},
        },
        kFramedState);
}

// A page whose frame goes to an empty page every 2 ms: the page still comes again on each of
// twenty reloads. (Each reload of the page is decided while the frame's navigations are decided
// too.) A reload that leaves the page empty is counted, and the page loaded anew for the next.
constexpr std::string_view kBusyPage =
    "<!doctype html><p id=text>Busy page</p><iframe id=f></iframe>"
    "<script>const f = document.getElementById('f');"
    "setInterval(() => f.contentWindow.location.replace('about:blank'), 2);</script>";

TEST_F(GtkReload, APageWhoseFrameKeepsNavigatingComesAgainOnEveryReload) {
    constexpr int kReloads = 20;
    // Each reload after which the page did not come again, with what it showed.
    std::vector<std::string> missed;
    std::deque<Step> steps{showing(
        "the busy page", [this] { loadPage(kBusyPage); }, "fresh:Busy page:")};
    for (int reload = 1; reload <= kReloads; ++reload) {
        // Marked once it shows (also when it was loaded anew after an empty reload).
        steps.push_back({"the busy page marked",
                         {},
                         [](const std::string& state) {
                             if (state == "fresh:Busy page:") runInPage("window.marked = true");
                             return state == "marked:Busy page:";
                         },
                         {},
                         {}});
        Step again = showing("the busy page again after Ctrl+R", pressReloadKey, "fresh:Busy page:");
        again.late = [this, reload, &missed] {
            missed.push_back("reload " + std::to_string(reload) + " showed \"" + last + "\"");
            loadPage(kBusyPage);
        };
        steps.push_back(std::move(again));
    }
    runSteps(std::move(steps));
    EXPECT_EQ(missed, std::vector<std::string>{})
        << "the page did not come again after " << missed.size() << " of " << kReloads << " reloads";
}

// The first widget under `root` (itself included, and parts its container keeps to itself, such
// as the dialogs a web view shows over its page) that `matches`.
template <typename Matches>
GtkWidget* findAmongAll(GtkWidget* root, const Matches& matches) {
    if (root == nullptr || matches(root)) return root;
    if (!GTK_IS_CONTAINER(root)) return nullptr;
    struct Search {
        const Matches& matches;
        GtkWidget* found = nullptr;
    } search{matches};
    gtk_container_forall(
        GTK_CONTAINER(root),
        [](GtkWidget* child, gpointer data) {
            auto& s = *static_cast<Search*>(data);
            if (s.found == nullptr) s.found = findAmongAll(child, s.matches);
        },
        &search);
    return search.found;
}

GtkWidget* buttonLabelled(GtkWidget* root, std::string_view label) {
    return findAmongAll(root, [label](GtkWidget* widget) {
        const gchar* text = GTK_IS_BUTTON(widget) ? gtk_button_get_label(GTK_BUTTON(widget)) : nullptr;
        return text != nullptr && label == text && gtk_widget_get_mapped(widget);
    });
}

TEST_F(GtkSerialReload, APageThatAsksBeforeItIsLeftGetsADialogAndStaysWhenTheUserSaysSo) {
    std::thread typist;
    runSteps({
        showing(
            "the page", [this] { loadPage(); }, "fresh:Inline page:"),
        // Unsaved text, typed as a user types: a page may ask only after the user did something.
        // Into the field, which fills most of the page, then typed by another program while this
        // one's loop runs, as a user types.
        showing(
            "the text typed into the marked page",
            [&typist] {
                runInPage("window.asks = true; window.marked = true");
                const unsigned long xid = gdk_x11_window_get_xid(gtk_widget_get_window(mainWindow()));
                clickUntilFocused(mainWebView(), "field", [&typist, xid] {
                    typist = std::thread([xid] {
                        char command[160];
                        std::snprintf(command, sizeof command, "xdotool windowfocus --sync %lu type --delay 50 draft",
                                      xid);
                        EXPECT_EQ(std::system(command), 0) << command;
                    });
                });
            },
            "marked:Inline page:draft"),
        // WebKit's own dialog, over the page. The page answers nothing while it is open, so it is
        // looked for apart from the page's state.
        {"the dialog's Stay on Page button",
         pressReloadKey,
         {},
         [] {
             // Clicked once laid out: a dialog just shown has its buttons before their places.
             GtkWidget* stay = buttonLabelled(GTK_WIDGET(mainWebView()), "Stay on Page");
             if (!laidOut(stay)) return false;
             click(stay);
             return true;
         },
         {}},
        // Told to stay, the page keeps its document and the typed text.
        showing("the marked page with its text after the dialog", {}, "marked:Inline page:draft"),
    });
    if (typist.joinable()) typist.join();
}

}  // namespace
}  // namespace kelvo
