// The clipboard's X connection, opened on GDK's display by the first read or offer, and the
// main-loop source that watches it for both: the reads' answers (selection_reader.cpp) and the
// requests for this process's text (selection_owner.cpp).
//
// The events are taken from XCB (which owns the connection's event queue) one at a time, and XCB
// reads the socket a few kilobytes at a time, only when it holds none: so what the process holds
// of them stays small however fast a client makes the server send them, and an event that no user
// of the connection wants (of a window a read or a transfer no longer has, a request beyond its
// requestor's budget) is dropped for no more than its reading. Xlib's own queue, which takes in
// every event the socket holds whenever Xlib flushes or waits for a reply, and never gives its
// memory back, is never used.
//
// An answer to another program goes to the window its request names, by number; the server gives
// the number of a window that went to a window another program makes after it. So each requestor
// window is watched from the moment its first request is taken, and a request (or a requestor's
// taking of a piece of an answer) is handled only once a question to the server asked after it was
// taken came back: by then the window's going, or an error that tells it had gone before it was
// watched, was read, in order among the requests, and those of a window that went are dropped.
// (The connection may be far behind the server: a window that asked was long watched when its
// going comes, after many more of its requests.) What the answer tells holds for a short while from
// the moment the server took the question, as its clock tells; an answer that came later is
// trusted only when the question asked again came late too. The loop goes on while the answer is
// on its way. The display server is never held from other programs (no grab): what remains is the
// instant between a request and the start of its window's watch, and that between the question
// and the answer's arrival (longer while other programs keep the server's queue for this
// connection long), in which a window can go and its number be handed on.
//
// The source is fair to the rest of the loop: each turn handles a bounded number of events, sends
// a bounded number of bytes of text and drops a bounded number, and when more wait it rests until
// the loop's other ready sources, those of lower priority too (the host's tasks and timers,
// WebKit's messages), have had their turn. What the turn sent goes to the server once, at its end.
// A client that writes to a window the connection watches without waiting for it (broken, or
// hostile: any client may) makes work faster than it is done; after kMostBusyTurns turns in a row
// that left as much work as they found, every transfer is cut off at once, its window going (or no longer
// watched), and the events of those windows that still come are dropped, many a turn, so that
// neither the flood nor its end holds the loop.
//
// Found while checking Xlib and GDK: Xlib may move events from the socket into XCB's queue during
// any call that waits for a reply, so the source asks that queue as well as the socket. GDK's error
// handler, which serves every connection of the process, ignores errors of connections GDK did not
// open (such as a window that went before a request about it came); the errors of requests sent
// through XCB come as events, and are dropped.

#include <gdk/gdk.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <span>
#include <utility>

#include "platform/standin/gtk/gtk_state.hpp"

// After the stand-in's names, which Xlib's macros would otherwise replace.
#include "platform/standin/gtk/selection_x11.hpp"

#include <X11/Xlib-xcb.h>
#include <xcb/xcbext.h>

namespace kelvo::standin {

namespace {

// Events handled in one turn of the loop (each may send requests, or wait for a reply).
constexpr int kEventsPerTurn = 64;
// Bytes of text sent in one turn: four pieces of a long answer.
constexpr std::size_t kBytesPerTurn = std::size_t{4} << 20;
// Events nobody wants dropped in one turn (each only read).
constexpr int kDropsPerTurn = 16384;
// Turns in a row that left events to handle before the connection counts itself flooded: far more
// than owners and requestors that keep to the protocol ever make (a few events each), far fewer
// than take a megabyte.
constexpr int kMostBusyTurns = 64;
// Events held at once while a call waits for one of its own, or while they wait for the answer to
// a question (a second or so of the requests of 16 windows that ask as fast as their budgets let
// them); of them, requests past their requestors' budgets, refused in their turn (past that, they
// are dropped).
constexpr std::size_t kMostHeld = 16384;
constexpr std::size_t kMostRefusalsHeld = kMostHeld / 4;
// The longest the source rests after a full turn: about what such a turn takes.
constexpr std::uint64_t kRestNs = 5'000'000;
// The longest a question's answer tells of the windows' goings, from the moment the server took
// it (its time, in milliseconds), also for the events it covers that are handled later: a program
// that asked can end, and another take its window's number, in about as long. An answer that comes
// later (the server had a long queue of events to send first, or the process was stopped or kept
// waiting) may be far behind the server; the question is asked again, once.
constexpr std::int32_t kFreshMs = 2;
// How long a request of a window that asked past its budget waits before its turn, from the moment
// it was taken: a program that asks far more than a reader does and ends at once has gone by then,
// its going read before the answer (sent to its window's number, which the server may have handed
// on already, it would reach the next program).
constexpr std::int64_t kPastBudgetWaitUs = 50'000;
// How long the end waits, past its bound, for the server to have done what the end sent.
constexpr std::uint64_t kSettleNs = 250'000'000;

struct EventSource {
    GSource source;
    GtkSelectionConnection* connection;
};

void rest(GtkSelectionConnection& connection);

// The events held, those put off among them.
std::size_t heldCount(const GtkSelectionConnection& connection) {
    return connection.held.size() + connection.deferred.size();
}

bool transfersGoOn(const GtkSelectionConnection& connection) {
    return !connection.drains.empty() || !connection.owner.transfers.empty();
}

void endTransfers(GtkSelectionConnection& connection) {
    endTextTransfers(connection);
    endDrains(connection);
}

bool wanted(const GtkSelectionConnection& connection, const XEvent& event) {
    return ownerWants(connection, event) || readWants(connection, event);
}

// What XCB holds goes to the server. (Each request made through Xlib is flushed where it is made,
// or goes with the next made through XCB. Xlib is not called here: now and then it asks the
// server a question of its own as it flushes, and waits for the answer, which XCB reads with
// every event that comes before it into its queue, a flood's too.)
void flush(GtkSelectionConnection& connection) { xcb_flush(connection.xcb); }

// Every transfer ends at once; the events held of their windows are dropped.
void cutOff(GtkSelectionConnection& connection) {
    cutOffReads(connection);
    cutOffOffers(connection);
    flush(connection);
    // (A request held is always wanted.)
    std::erase_if(connection.held, [&](const GtkHeldEvent& held) { return !wanted(connection, held.event); });
}

enum class Taken : std::uint8_t { held, none, dropsSpent };

// Counts the requests held of the window `event` is of (`by` of them more, or fewer).
void countHeld(GtkSelectionConnection& connection, const XEvent& event, int by) {
    if (event.type != SelectionRequest) return;
    const auto counted = connection.heldRequests.try_emplace(event.xselectionrequest.requestor, 0).first;
    counted->second += by;
    if (counted->second <= 0) connection.heldRequests.erase(counted);
}

void popHeld(GtkSelectionConnection& connection) {
    countHeld(connection, connection.held.front().event, -1);
    if (connection.held.front().refused) --connection.refusalsHeld;
    connection.held.pop_front();
}

// Takes events until one is held: from XCB's queue, and where `read`, from the socket when that
// queue is empty. None when no more came, or when `dropped` reached kDropsPerTurn.
Taken takeEvent(GtkSelectionConnection& connection, bool read, int& dropped) {
    while (connection.held.empty()) {
        if (dropped >= kDropsPerTurn) return Taken::dropsSpent;
        xcb_generic_event_t* event =
            read ? xcb_poll_for_event(connection.xcb) : xcb_poll_for_queued_event(connection.xcb);
        if (event == nullptr) return Taken::none;
        holdEvent(connection, event);
        if (connection.held.empty()) ++dropped;
    }
    return Taken::held;
}

// Holds the events XCB read already: a call that waited for a reply took in whatever the server had
// to send before it, of a flood too. Past kMostHeld of them, every transfer is cut off. Whether
// there were any.
bool holdQueued(GtkSelectionConnection& connection, int& dropped) {
    bool any = false;
    while (dropped < kDropsPerTurn) {
        xcb_generic_event_t* event = xcb_poll_for_queued_event(connection.xcb);
        if (event == nullptr) return any;
        any = true;
        const std::size_t before = connection.held.size();
        holdEvent(connection, event);
        if (connection.held.size() <= before) ++dropped;
    }
    return any;
}

// Whether handling the event writes to another program's window (answers a request, or sends the
// next piece of an answer): the window's going, were it gone, must have been read before, lest
// what was meant for it go to whichever window the server gave its number next.
bool writesToOther(const GtkSelectionConnection& connection, const XEvent& event) {
    Window window = None;
    if (event.type == SelectionRequest) window = event.xselectionrequest.requestor;
    if (event.type == PropertyNotify) window = event.xproperty.window;
    return window != None && (window & ~Window{connection.idMask}) != connection.idBase;
}

// Whether the front event is a request to put off: its window asked past its budget, and it was
// taken less than kPastBudgetWaitUs ago (while the owner offers a text: otherwise every request is
// refused at once).
bool toDefer(const GtkSelectionConnection& connection, std::int64_t now) {
    const GtkHeldEvent& front = connection.held.front();
    return connection.owner.offered != nullptr && front.event.type == SelectionRequest && front.at != 0 &&
           now - front.at < kPastBudgetWaitUs && writesToOther(connection, front.event) &&
           ownerAskedPastBudget(connection, front.event.xselectionrequest.requestor);
}

// Whether the request put off has waited enough (or the offer went: it is refused at once).
bool due(const GtkSelectionConnection& connection, const GtkHeldEvent& deferred, std::int64_t now) {
    return connection.owner.offered == nullptr || now - deferred.at >= kPastBudgetWaitUs;
}

bool deferredDue(const GtkSelectionConnection& connection, std::int64_t now) {
    return !connection.deferred.empty() && due(connection, connection.deferred.front(), now);
}

// The requests put off that waited enough go after every event held: the requests of other windows
// taken meanwhile are not held back behind a flood's (whose own requests may then be answered out of
// the order they came in).
void takeDeferred(GtkSelectionConnection& connection, std::int64_t now) {
    const auto waiting = std::find_if(connection.deferred.begin(), connection.deferred.end(),
                                      [&](const GtkHeldEvent& deferred) { return !due(connection, deferred, now); });
    connection.held.insert(connection.held.end(), connection.deferred.begin(), waiting);
    connection.deferred.erase(connection.deferred.begin(), waiting);
}

// Whether the held event can be handled as far as its window's going goes: a question asked after
// it was taken came back.
bool settled(const GtkSelectionConnection& connection, const GtkHeldEvent& held) {
    if (!writesToOther(connection, held.event)) return true;
    return held.taken <= connection.settled &&
           static_cast<std::int32_t>(serverNow(connection) - connection.settledTime) <= kFreshMs;
}

// Whether the question on its way answers for the held event.
bool settling(const GtkSelectionConnection& connection, const GtkHeldEvent& held) {
    return connection.settling != 0 && held.taken <= connection.settlingCovers;
}

// The front event waits for the answer to a question on its way.
bool waitsForSettle(const GtkSelectionConnection& connection) {
    if (connection.held.empty()) return false;
    const GtkHeldEvent& front = connection.held.front();
    return !settled(connection, front) && settling(connection, front);
}

void askSettle(GtkSelectionConnection& connection) {
    if (connection.settling != 0) xcb_discard_reply(connection.xcb, connection.settling);
    // The server tells the time it took the question at: a change of a property of the owner's
    // window (which is there while anything of the owner is held) just before it.
    connection.settlingTime.reset();
    connection.settlingMark =
        xcb_change_property(connection.xcb, XCB_PROP_MODE_APPEND, static_cast<xcb_window_t>(connection.owner.window),
                            static_cast<xcb_atom_t>(connection.settleMark), XCB_ATOM_STRING, 8, 0, nullptr)
            .sequence;
    connection.settling = xcb_get_input_focus(connection.xcb).sequence;
    // (0 stands for none: the numbers wrap around.)
    if (connection.settling == 0) {
        xcb_discard_reply(connection.xcb, 0);
        connection.settling = xcb_get_input_focus(connection.xcb).sequence;
    }
    connection.settlingCovers = connection.taken;
    xcb_flush(connection.xcb);
}

// Whether the answer to the question on its way came (reading what the socket holds where it has
// not); every event read before it is held by then, the goings among them noted. An answer that
// came late (kFreshMs) settles nothing, unless it is the second in a row.
bool pollSettle(GtkSelectionConnection& connection) {
    if (connection.settling == 0) return false;
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    const int done = xcb_poll_for_reply(connection.xcb, connection.settling, &reply, &error);
    std::free(reply);
    std::free(error);
    if (done == 0) return false;
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection.xcb)) holdEvent(connection, event);
    const std::uint32_t now = serverNow(connection);
    const bool fresh = connection.settlingTime && static_cast<std::int32_t>(now - *connection.settlingTime) <= kFreshMs;
    // A late answer settles the events once it came for a question asked again: the server's
    // queue for the connection is as long as programs keep it (it was longer before).
    if (fresh || connection.askedAgain) {
        connection.settled = connection.settlingCovers;
        connection.settledTime = fresh ? *connection.settlingTime : now;
    }
    connection.askedAgain = !fresh && !connection.askedAgain;
    ownerNoteSettled(connection, std::exchange(connection.settling, 0));
    return true;
}

// Asks the question for the front event where none on its way answers for it, and reads, as far as
// the socket holds them, the events that come before its answer; whether the answer came.
bool awaitSettle(GtkSelectionConnection& connection, int& dropped) {
    if (!settling(connection, connection.held.front())) askSettle(connection);
    while (dropped < kDropsPerTurn) {
        if (pollSettle(connection)) return true;
        if (!holdQueued(connection, dropped)) return false;
    }
    return false;
}

gboolean prepareEvents(GSource* source, gint* timeout) {
    GtkSelectionConnection& connection = *reinterpret_cast<EventSource*>(source)->connection;
    *timeout = -1;
    // What any call sent since reaches the server before the loop sleeps.
    flush(connection);
    if (connection.resting) return FALSE;
    const std::int64_t now = g_get_monotonic_time();
    if (deferredDue(connection, now)) return TRUE;
    if (!connection.deferred.empty()) {
        // (Rounded up: the loop wakes once it is due.)
        *timeout = static_cast<gint>((connection.deferred.front().at + kPastBudgetWaitUs - now + 999) / 1000);
    }
    int dropped = 0;
    if (takeEvent(connection, false, dropped) == Taken::none) return FALSE;
    // A request that waits for the answer to a question waits for the socket, unless the answer
    // came already (read with another reply).
    return !waitsForSettle(connection) || pollSettle(connection);
}

gboolean checkEvents(GSource* source) {
    GtkSelectionConnection& connection = *reinterpret_cast<EventSource*>(source)->connection;
    if (connection.resting) return FALSE;
    return (!connection.held.empty() && !waitsForSettle(connection)) ||
           deferredDue(connection, g_get_monotonic_time()) ||
           (connection.socket != nullptr && g_source_query_unix_fd(source, connection.socket) != 0);
}

gboolean dispatchEvents(GSource* source, GSourceFunc, gpointer) {
    GtkSelectionConnection& connection = *reinterpret_cast<EventSource*>(source)->connection;
    int dropped = 0;
    int handled = 0;
    bool busy = false;
    bool more = false;
    connection.turnBytes = 0;
    const std::int64_t now = g_get_monotonic_time();
    takeDeferred(connection, now);
    const std::size_t heldBefore = connection.held.size();
    while (!more) {
        const Taken taken = takeEvent(connection, true, dropped);
        if (taken != Taken::held) {
            more = taken == Taken::dropsSpent;
            break;
        }
        const XEvent& front = connection.held.front().event;
        // Held while a call waited: what it is of may have gone since.
        if (!wanted(connection, front)) {
            popHeld(connection);
            ++dropped;
        } else if (handled == kEventsPerTurn || connection.turnBytes >= kBytesPerTurn) {
            more = busy = true;
        } else if (toDefer(connection, now)) {
            // Still held as far as the bound of events held goes; putting it off counts toward
            // the turn's bound of work, as a drop does.
            connection.deferred.push_back(connection.held.front());
            connection.held.pop_front();
            ++dropped;
        } else if (!settled(connection, connection.held.front())) {
            // Its window may have gone since (or before it was watched). The loop goes on meanwhile.
            if (!awaitSettle(connection, dropped)) {
                more = dropped >= kDropsPerTurn;
                break;
            }
        } else {
            const GtkHeldEvent held = connection.held.front();
            popHeld(connection);
            ++handled;
            if (held.refused) {
                refuseRequest(connection, held.event.xselectionrequest);
            } else {
                // The owner's events and the reads' are of windows of their own.
                handleOwnerEvent(connection, held.event);
                handleReadEvent(connection, held.event);
            }
            holdQueued(connection, dropped);
        }
    }
    // (Events that waited for an answer are handled a turn's worth at a time: a turn that left
    // fewer than it found did more than came.)
    busy = busy && connection.held.size() >= heldBefore;
    connection.busyTurns = busy ? connection.busyTurns + 1 : 0;
    if (connection.busyTurns > kMostBusyTurns) {
        cutOff(connection);
        connection.busyTurns = 0;
    }
    flush(connection);
    if (xcb_connection_has_error(connection.xcb) != 0 && connection.socket != nullptr) {
        // The server is gone: nothing more comes, and the socket would wake the loop forever.
        g_source_remove_unix_fd(source, std::exchange(connection.socket, nullptr));
        return G_SOURCE_CONTINUE;
    }
    if (more) rest(connection);
    return G_SOURCE_CONTINUE;
}

GSourceFuncs kEventFuncs = {prepareEvents, checkEvents, dispatchEvents, nullptr, nullptr, nullptr};

// Both ways out of a rest go (the one that ended it included).
gboolean resume(gpointer data) {
    auto& connection = *static_cast<GtkSelectionConnection*>(data);
    connection.resting = false;
    stopSelectionTimer(connection.resumeIdle);
    stopSelectionTimer(connection.resumeTimer);
    if (connection.socket != nullptr) g_source_modify_unix_fd(connection.events, connection.socket, G_IO_IN);
    return G_SOURCE_REMOVE;
}

// The source sits out until every other source ready now, down to the default idle priority, had
// its turn, or for kRestNs while sources of the default priority keep busy; meanwhile the socket is
// not watched (it would wake the loop at once, again and again).
void rest(GtkSelectionConnection& connection) {
    if (connection.resting) return;
    connection.resting = true;
    if (connection.socket != nullptr) {
        g_source_modify_unix_fd(connection.events, connection.socket, static_cast<GIOCondition>(0));
    }
    connection.resumeIdle = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, resume, &connection, nullptr);
    connection.resumeTimer = startSelectionTimer(kRestNs, resume, &connection);
}

// Runs the loop until `done` or for `waitNs`, whichever comes first.
template <typename Done>
void runLoop(Done done, std::uint64_t waitNs) {
    bool over = false;
    guint bound = startSelectionTimer(
        waitNs,
        [](gpointer data) {
            *static_cast<bool*>(data) = true;
            return G_SOURCE_REMOVE;
        },
        &over);
    while (!done() && !over) g_main_context_iteration(nullptr, TRUE);
    if (!over) stopSelectionTimer(bound);
}

}  // namespace

void noteServerTime(GtkSelectionConnection& connection, Time time) {
    // The server's clock, as told by an event read at once, less what the event took to come: the
    // least difference seen is the closest to the clocks' own.
    const auto difference =
        static_cast<std::uint32_t>(g_get_monotonic_time() / 1000) - static_cast<std::uint32_t>(time);
    if (!connection.clockDifference || static_cast<std::int32_t>(difference - *connection.clockDifference) < 0) {
        connection.clockDifference = difference;
    }
}

std::uint32_t serverNow(const GtkSelectionConnection& connection) {
    return static_cast<std::uint32_t>(g_get_monotonic_time() / 1000) - connection.clockDifference.value_or(0);
}

void holdEvent(GtkSelectionConnection& connection, xcb_generic_event_t* event) {
    if (event->response_type == 0) {
        // An error of a request this connection sent.
        ownerNoteError(connection, *reinterpret_cast<const xcb_generic_error_t*>(event));
        std::free(event);
        return;
    }
    XEvent held;
    const bool known = xEventOf(connection, *event, held);
    std::free(event);
    if (known && held.type == PropertyNotify && held.xproperty.window == connection.owner.window &&
        connection.owner.window != None && !held.xany.send_event) {
        noteServerTime(connection, held.xproperty.time);
        if (held.xproperty.atom == connection.settleMark) {
            if (static_cast<std::uint32_t>(held.xany.serial) == connection.settlingMark) {
                connection.settlingTime = static_cast<std::uint32_t>(held.xproperty.time);
            }
            return;
        }
    }
    // The server sends these of its own; another program can send any event, of any window it names.
    if (!known || (held.xany.send_event && held.type != SelectionNotify)) return;
    if (held.type == DestroyNotify) ownerNoteGone(connection, held.xdestroywindow.window);
    const GtkAdmission admission =
        held.type == SelectionRequest ? admitRequest(connection, held.xselectionrequest) : GtkAdmission::handled;
    const bool refused = admission == GtkAdmission::refused;
    if (admission == GtkAdmission::dropped || (held.type != SelectionRequest && !wanted(connection, held))) return;
    if (refused && connection.refusalsHeld >= kMostRefusalsHeld) return;
    if (heldCount(connection) >= kMostHeld) {
        // Once cut off, there is nothing more to cut off until another transfer begins: what comes
        // while so many are held is dropped for no more than its reading.
        if (transfersGoOn(connection) || !connection.reads.empty()) cutOff(connection);
        if (heldCount(connection) >= kMostHeld || !wanted(connection, held)) return;
    }
    connection.held.push_back({held, refused, ++connection.taken, g_get_monotonic_time()});
    countHeld(connection, held, 1);
    if (refused) ++connection.refusalsHeld;
}

void dropHeldRequestsOf(GtkSelectionConnection& connection, Window window) {
    if (!connection.heldRequests.contains(window)) return;
    connection.heldRequests.erase(window);
    const auto ofWindow = [&](const GtkHeldEvent& held) {
        if (held.event.type != SelectionRequest || held.event.xselectionrequest.requestor != window) return false;
        if (held.refused) --connection.refusalsHeld;
        return true;
    };
    std::erase_if(connection.held, ofWindow);
    std::erase_if(connection.deferred, ofWindow);
}

void holdRequestsAgain(GtkSelectionConnection& connection, std::span<const XSelectionRequestEvent> requests,
                       bool refused) {
    for (auto request = requests.rbegin(); request != requests.rend(); ++request) {
        XEvent event{};
        event.xselectionrequest = *request;
        connection.held.push_front({event, refused, ++connection.taken});
        countHeld(connection, event, 1);
        if (refused) ++connection.refusalsHeld;
    }
}

void* awaitReply(GtkSelectionConnection& connection, unsigned int sequence) {
    xcb_flush(connection.xcb);
    for (;;) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        // Reads the socket (a few kilobytes) when the reply is not there yet.
        const int done = xcb_poll_for_reply(connection.xcb, sequence, &reply, &error);
        while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection.xcb)) holdEvent(connection, event);
        std::free(error);
        if (done != 0) return reply;
        pollfd readable{xcb_get_file_descriptor(connection.xcb), POLLIN, 0};
        ::poll(&readable, 1, -1);
    }
}

bool xEventOf(const GtkSelectionConnection& connection, const xcb_generic_event_t& raw, XEvent& event) {
    event = XEvent{};
    const unsigned long serial = raw.full_sequence;
    const Bool sent = (raw.response_type & 0x80) != 0 ? True : False;
    Display* display = connection.display;
    switch (raw.response_type & 0x7F) {
        case XCB_SELECTION_REQUEST: {
            const auto& request = reinterpret_cast<const xcb_selection_request_event_t&>(raw);
            event.xselectionrequest = {SelectionRequest,  serial,         sent,
                                       display,           request.owner,  request.requestor,
                                       request.selection, request.target, request.property,
                                       request.time};
            return true;
        }
        case XCB_SELECTION_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(raw);
            event.xselection = {SelectionNotify, serial,           sent,
                                display,         notify.requestor, notify.selection,
                                notify.target,   notify.property,  notify.time};
            return true;
        }
        case XCB_SELECTION_CLEAR: {
            const auto& clear = reinterpret_cast<const xcb_selection_clear_event_t&>(raw);
            event.xselectionclear = {SelectionClear, serial, sent, display, clear.owner, clear.selection, clear.time};
            return true;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(raw);
            event.xproperty = {PropertyNotify, serial,      sent,        display,
                               change.window,  change.atom, change.time, change.state};
            return true;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto& destroy = reinterpret_cast<const xcb_destroy_notify_event_t&>(raw);
            event.xdestroywindow = {DestroyNotify, serial, sent, display, destroy.event, destroy.window};
            return true;
        }
        default:
            return false;
    }
}

GtkSelectionConnection& selectionConnection(GtkState& state) {
    if (!state.selection) state.selection.reset(new GtkSelectionConnection());
    return *state.selection;
}

bool connectSelection(GtkState& state) {
    GtkSelectionConnection& connection = selectionConnection(state);
    if (connection.display != nullptr) return true;
    GdkDisplay* gdk = gdk_display_get_default();
    if (gdk == nullptr) return false;
    connection.display = XOpenDisplay(gdk_display_get_name(gdk));
    if (connection.display == nullptr) return false;
    connection.xcb = XGetXCBConnection(connection.display);
    XSetEventQueueOwner(connection.display, XCBOwnsEventQueue);
    const xcb_setup_t* setup = xcb_get_setup(connection.xcb);
    connection.idBase = setup->resource_id_base;
    connection.idMask = setup->resource_id_mask;
    // In 4-byte units; the extended size is 0 where the server has no big requests.
    const long units = XExtendedMaxRequestSize(connection.display) > 0 ? XExtendedMaxRequestSize(connection.display)
                                                                       : XMaxRequestSize(connection.display);
    connection.requestBytes = static_cast<std::size_t>(units) * 4;
    char* names[] = {const_cast<char*>("CLIPBOARD"),
                     const_cast<char*>("KELVO_SELECTION"),
                     const_cast<char*>("TARGETS"),
                     const_cast<char*>("INCR"),
                     const_cast<char*>("UTF8_STRING"),
                     const_cast<char*>("text/plain;charset=utf-8"),
                     const_cast<char*>("COMPOUND_TEXT"),
                     const_cast<char*>("TEXT"),
                     const_cast<char*>("text/html"),
                     const_cast<char*>("text/rtf"),
                     const_cast<char*>("application/rtf"),
                     const_cast<char*>("TIMESTAMP"),
                     const_cast<char*>("KELVO_SELECTION_TIME"),
                     const_cast<char*>("KELVO_SELECTION_SETTLE")};
    Atom atoms[std::size(names)] = {};
    XInternAtoms(connection.display, names, static_cast<int>(std::size(names)), False, atoms);
    Atom* at = atoms;
    for (Atom* field :
         {&connection.clipboard, &connection.property, &connection.targets, &connection.incr, &connection.utf8,
          &connection.plainUtf8, &connection.compoundText, &connection.text, &connection.html, &connection.rtf,
          &connection.applicationRtf, &connection.timestamp, &connection.stamp, &connection.settleMark}) {
        *field = *at++;
    }
    GSource* source = g_source_new(&kEventFuncs, sizeof(EventSource));
    reinterpret_cast<EventSource*>(source)->connection = &connection;
    connection.socket = g_source_add_unix_fd(source, ConnectionNumber(connection.display), G_IO_IN);
    // A read's `done` may read the clipboard again and wait for that answer inside this source.
    g_source_set_can_recurse(source, TRUE);
    g_source_attach(source, nullptr);
    connection.events = source;
    return true;
}

guint startSelectionTimer(std::uint64_t waitNs, GSourceFunc fired, gpointer data) {
    return g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(waitNs / 1'000'000), fired, data, nullptr);
}

void stopSelectionTimer(guint& timer) {
    if (timer != 0) g_source_remove(std::exchange(timer, 0));
}

void closeSelectionConnection(GtkSelectionConnection* connection) {
    if (connection == nullptr) return;
    if (connection->display != nullptr) {
        endOffers(*connection);
        endReads(*connection);
        endTransfers(*connection);
    }
    if (connection->events != nullptr) {
        g_source_destroy(connection->events);
        g_source_unref(connection->events);
    }
    stopSelectionTimer(connection->resumeIdle);
    stopSelectionTimer(connection->resumeTimer);
    stopSelectionTimer(connection->owner.sweeper);
    if (connection->display != nullptr) XCloseDisplay(connection->display);
    delete connection;
}

void gtkFinishSelectionTransfers(GtkState& state, std::uint64_t boundNs) {
    if (!state.selection || state.selection->display == nullptr) return;
    GtkSelectionConnection& connection = *state.selection;
    endOffers(connection);
    endReads(connection);
    endTransfersPastBudget(connection);
    // A reader may be this process, which takes its pieces from the loop; so may an owner. The
    // requests the server sent before it took the give-up in are all refused once its mark came.
    runLoop([&] { return !transfersGoOn(connection) && !connection.owner.marking; }, boundNs);
    endTransfers(connection);
    // The windows are gone from the server once a mark sent after their end came back, which takes
    // a moment at most.
    markOffers(connection);
    runLoop([&] { return !connection.owner.marking; }, kSettleNs);
}

}  // namespace kelvo::standin
