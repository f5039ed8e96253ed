// The clipboard owner's connection: the intake, a thread that takes its events in, and the
// main-loop source that serves what it holds.
//
// The intake reads the socket as soon as anything comes, a socket read at a time, whatever the main
// loop is doing: each event is looked at where it was read and, unless something is to be done with
// it, dropped there (a request past its window's budget, the goings of windows nobody asked from,
// changes of properties nobody waits on); the few left are held, in order, for the main loop. So the
// owner takes events in far faster than any program can make the display server send them, on a far
// slower machine too, and the server's queue for the connection stays short while the process runs,
// and drains in a moment once it runs again after a stop. Taking in is bounded by nothing but the
// socket: work done for what is taken (answers, refusals, text sent) is bounded a turn at a time on
// the main loop, and the events held wait for it.
//
// An answer to another program goes to the window its request names, by number; the server gives
// the number of a window that went to a window another program makes after it. So each requestor
// window is watched from the moment its first request is taken, and a request (or a requestor's
// taking of a piece of an answer) is handled only once a question to the server asked after it was
// taken came back: by then the window's going, or an error that tells it had gone before it was
// watched, was read, in order among the requests, and those of a window that went are dropped. What
// the answer tells holds for a short while from the moment the server took the question, as its
// clock tells; an answer that came later settles nothing, and the question is asked again. The
// display server is never held from other programs (no grab): what remains is the instant between a
// request and the start of its window's watch (for a window not made on the root), and that between
// the server's answer and the arrival of what the owner sends after it, in which a window can go and
// its number be handed on.
//
// The source is fair to the rest of the loop: after a turn that left work it rests until the
// loop's other ready sources, those of lower priority too, have had their turn. A program that
// writes to a window the owner watches without waiting for it (broken, or hostile) makes work faster
// than it is done; after kMostBusyTurns turns in a row that left as much work as they found, every
// transfer is cut off at once.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/standin/gtk/gtk_state.hpp"
#include "platform/standin/gtk/selection_owner_state.hpp"

namespace kelvo::standin {

namespace {

// Events handled in one turn (each may send requests).
constexpr int kEventsPerTurn = 64;
// Bytes of text sent in one turn: four pieces of a long answer.
constexpr std::size_t kBytesPerTurn = std::size_t{4} << 20;
// Turns in a row that left as much work as they found before the owner counts itself flooded: far
// more than requestors that keep to the protocol ever make, far fewer than take a megabyte.
constexpr int kMostBusyTurns = 64;
// Events held at once (a second or so of the requests of 16 windows that ask as fast as their
// budgets let them); of them, requests past their requestors' budgets, refused in their turn (past
// that, they are dropped).
constexpr std::size_t kMostHeld = 16384;
constexpr std::size_t kMostRefusalsHeld = kMostHeld / 4;
// The longest the source rests after a full turn: about what such a turn takes.
constexpr std::uint64_t kRestNs = 5'000'000;
// The longest a question's answer tells of the windows' goings, from the moment the server took it
// (its time, in milliseconds), also for the events it covers that are handled later: a program that
// asked can end, and another take its window's number, in about as long.
constexpr std::int32_t kFreshMs = 2;
// How long a request of a window that asked past its budget waits before its turn, from the moment
// it was taken: a program that asks far more than a reader does and ends at once has gone by then,
// its going read before the answer (sent to its window's number, which the server may have handed
// on already, it would reach the next program).
constexpr std::int64_t kPastBudgetWaitUs = 50'000;

struct OwnerSource {
    GSource source;
    GtkSelectionOwner* owner;
};

std::size_t heldCount(const GtkSelectionOwner& owner) { return owner.held.size() + owner.deferred.size(); }

void countHeld(GtkSelectionOwner& owner, const GtkHeldEvent& event, int by) {
    if (event.code != x11::kSelectionRequest) return;
    const auto counted = owner.heldRequests.try_emplace(event.request.requestor, 0).first;
    counted->second += by;
    if (counted->second <= 0) owner.heldRequests.erase(counted);
}

void popHeld(GtkSelectionOwner& owner) {
    countHeld(owner, owner.held.front(), -1);
    if (owner.held.front().refused) --owner.refusalsHeld;
    owner.held.pop_front();
}

// Drops the held events `drop` picks.
template <typename Drop>
void dropHeld(GtkSelectionOwner& owner, Drop drop) {
    const auto dropped = [&](const GtkHeldEvent& held) {
        if (!drop(held)) return false;
        countHeld(owner, held, -1);
        if (held.refused) --owner.refusalsHeld;
        return true;
    };
    std::erase_if(owner.held, dropped);
    std::erase_if(owner.deferred, dropped);
}

// Every answer in pieces ends at once; the events held of their windows are dropped.
void cutOff(GtkSelectionOwner& owner) {
    endTextTransfers(owner);
    dropHeld(owner, [&](const GtkHeldEvent& held) { return !ownerWants(owner, held); });
}

// Wakes the main loop: the intake held something, or something a turn waits for came.
void wake(GtkSelectionOwner& owner) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(owner.wakeLoop, &one, sizeof one);
}

bool hold(GtkSelectionOwner& owner, const GtkHeldEvent& event) {
    if (heldCount(owner) >= kMostHeld) return false;
    owner.held.push_back(event);
    owner.held.back().taken = ++owner.taken;
    countHeld(owner, owner.held.back(), 1);
    if (event.refused) ++owner.refusalsHeld;
    return true;
}

// The answer to the question on its way came: every event read before it is in. An answer that
// came late (kFreshMs) settles nothing.
void settleCame(GtkSelectionOwner& owner) {
    const std::uint32_t now = serverNow(owner);
    if (owner.settlingTime && static_cast<std::int32_t>(now - *owner.settlingTime) <= kFreshMs) {
        owner.settled = owner.settlingCovers;
        owner.settledTime = *owner.settlingTime;
    }
    ownerNoteSettled(owner, std::exchange(owner.settling, 0));
}

// What the intake took in of a batch of records: whether the main loop has anything new to do.
struct Took {
    bool anything = false;
};

void takeRequest(GtkSelectionOwner& owner, const std::uint8_t* record, std::int64_t now, Took& took) {
    if (field32(record, 8) != owner.window) return;
    const std::uint32_t requestor = field32(record, 12);
    const GtkAdmission admission = admitRequest(owner, requestor, now);
    if (admission == GtkAdmission::dropped) return;
    const bool refused = admission == GtkAdmission::refused;
    if (refused && owner.refusalsHeld >= kMostRefusalsHeld) return;
    GtkHeldEvent event;
    event.code = x11::kSelectionRequest;
    event.refused = refused;
    event.request = {requestor, field32(record, 16), field32(record, 20), field32(record, 24), field32(record, 4)};
    event.at = now;
    took.anything = hold(owner, event) || took.anything;
}

void takeChange(GtkSelectionOwner& owner, const std::uint8_t* record, std::uint32_t sequence, Took& took) {
    GtkHeldEvent event;
    event.code = x11::kPropertyNotify;
    event.state = record[16];
    event.request.requestor = field32(record, 4);
    event.request.property = field32(record, 8);
    event.request.time = field32(record, 12);
    if (event.request.requestor == owner.window) {
        noteServerTime(owner, event.request.time);
        if (event.request.property == owner.atoms.settleMark) {
            if (sequence == owner.settlingMark) owner.settlingTime = event.request.time;
        } else if (event.request.property == owner.atoms.stamp) {
            owner.stampTime = event.request.time;
            // A mark is handled in its turn, after every event taken before it.
            if (owner.marking && sequence == owner.markSent) took.anything = hold(owner, event) || took.anything;
        }
        return;
    }
    if (!ownerWants(owner, event)) return;
    // So many held: the answers in pieces are cut off (they would wait too long), and what they
    // asked is dropped.
    if (!hold(owner, event)) cutOff(owner);
    took.anything = true;
}

// One record read from the connection.
void takeRecord(GtkSelectionOwner& owner, const std::uint8_t* record, std::int64_t now, Took& took) {
    // The server sends these of its own; another program can send any event, of any window it names.
    if ((record[0] & x11::kSentBit) != 0) return;
    switch (record[0]) {
        case x11::kSelectionRequest:
            takeRequest(owner, record, now, took);
            return;
        case x11::kDestroyNotify:
            ownerNoteGone(owner, field32(record, 8));
            took.anything = took.anything || !owner.gone.empty();
            return;
        case x11::kPropertyNotify:
            takeChange(owner, record, recordSequence(owner.wire, record), took);
            return;
        case x11::kSelectionClear:
            if (field32(record, 8) == owner.window) {
                GtkHeldEvent event;
                event.code = x11::kSelectionClear;
                event.request.selection = field32(record, 12);
                event.request.time = field32(record, 4);
                took.anything = hold(owner, event) || took.anything;
            }
            return;
        case x11::kReply: {
            const std::uint32_t sequence = recordSequence(owner.wire, record);
            if (owner.settling != 0 && sequence == owner.settling) {
                settleCame(owner);
                took.anything = true;
            }
            if (owner.ownerAsked != 0 && sequence == owner.ownerAsked) {
                owner.ownerAnswer = field32(record, 8);
                owner.ownerAsked = 0;
            }
            return;
        }
        case x11::kError:
            if (record[1] == x11::kBadWindow && record[10] == x11::kChangeWindowAttributes) {
                ownerNoteError(owner, field32(record, 4), recordSequence(owner.wire, record));
                took.anything = took.anything || !owner.gone.empty();
            }
            return;
        default:
            return;
    }
}

// The intake: reads the socket as soon as anything comes, until `stop` can be read or the server
// is gone.
void takeInForEver(GtkSelectionOwner& owner, int stop) {
    pollfd ready[2] = {{owner.wire.fd, POLLIN, 0}, {stop, POLLIN, 0}};
    for (;;) {
        const WireRead read = readWire(owner.wire);
        if (read == WireRead::none) {
            if (::poll(ready, 2, -1) < 0 && errno != EINTR) break;
            if (ready[1].revents != 0) break;
            continue;
        }
        const std::int64_t now = g_get_monotonic_time();
        Took took;
        {
            std::lock_guard<std::mutex> held(owner.lock);
            if (owner.stopping) break;
            while (const std::uint8_t* record = nextRecord(owner.wire)) takeRecord(owner, record, now, took);
            if (read == WireRead::closed) {
                owner.wire.broken = true;
                took.anything = true;
            }
        }
        owner.changed.notify_all();
        if (took.anything) wake(owner);
        if (read == WireRead::closed) break;
    }
}

// Whether the held event writes to another program's window (answers a request, or sends the next
// piece of an answer): the window's going, were it gone, must have been read before.
bool writesToOther(const GtkSelectionOwner& owner, const GtkHeldEvent& event) {
    const bool toWindow = event.code == x11::kSelectionRequest || event.code == x11::kPropertyNotify;
    return toWindow && othersWindow(owner, event.request.requestor);
}

// Whether the front event is a request to put off: its window asked past its budget, and it was
// taken less than kPastBudgetWaitUs ago (while the owner offers a text: otherwise every request is
// refused at once).
bool toDefer(const GtkSelectionOwner& owner, const GtkHeldEvent& front, std::int64_t now) {
    return owner.offered != nullptr && front.code == x11::kSelectionRequest && front.at != 0 &&
           now - front.at < kPastBudgetWaitUs && writesToOther(owner, front) &&
           askedPastBudget(owner, front.request.requestor);
}

bool due(const GtkSelectionOwner& owner, const GtkHeldEvent& deferred, std::int64_t now) {
    return owner.offered == nullptr || now - deferred.at >= kPastBudgetWaitUs;
}

bool deferredDue(const GtkSelectionOwner& owner, std::int64_t now) {
    return !owner.deferred.empty() && due(owner, owner.deferred.front(), now);
}

// The requests put off that waited enough go after every event held: the requests of other windows
// taken meanwhile are not held back behind a flood's.
void takeDeferred(GtkSelectionOwner& owner, std::int64_t now) {
    const auto waiting = std::find_if(owner.deferred.begin(), owner.deferred.end(),
                                      [&](const GtkHeldEvent& deferred) { return !due(owner, deferred, now); });
    owner.held.insert(owner.held.end(), owner.deferred.begin(), waiting);
    owner.deferred.erase(owner.deferred.begin(), waiting);
}

// Whether the held event can be handled as far as its window's going goes: a question asked after
// it was taken came back soon enough, and a short while ago.
bool settled(const GtkSelectionOwner& owner, const GtkHeldEvent& held) {
    if (!writesToOther(owner, held)) return true;
    return held.taken <= owner.settled && static_cast<std::int32_t>(serverNow(owner) - owner.settledTime) <= kFreshMs;
}

// Whether the question on its way answers for the held event.
bool settling(const GtkSelectionOwner& owner, const GtkHeldEvent& held) {
    return owner.settling != 0 && held.taken <= owner.settlingCovers;
}

void askSettle(GtkSelectionOwner& owner) {
    // The server tells the time it took the question at: a change of a property of the owner's
    // window just before it.
    owner.settlingTime.reset();
    owner.settlingMark =
        changeProperty(owner.wire, x11::kAppend, owner.window, owner.atoms.settleMark, x11::kAtomString, 8, {});
    owner.settling = getInputFocus(owner.wire);
    // (0 stands for none: the numbers wrap around.)
    if (owner.settling == 0) owner.settling = getInputFocus(owner.wire);
    owner.settlingCovers = owner.taken;
}

// Whether the front event waits for the answer to a question on its way.
bool waitsForSettle(const GtkSelectionOwner& owner) {
    if (owner.held.empty()) return false;
    const GtkHeldEvent& front = owner.held.front();
    return ownerWants(owner, front) && !settled(owner, front) && settling(owner, front);
}

// Handles the events held, as far as a turn goes; whether it left work that could be done now
// (`busy`: for the bound of a turn).
bool handleHeld(GtkSelectionOwner& owner, OwnerHold& hold, std::int64_t now, bool& busy) {
    int handled = 0;
    owner.turnBytes = 0;
    takeDeferred(owner, now);
    while (!owner.held.empty()) {
        const GtkHeldEvent& front = owner.held.front();
        if (!ownerWants(owner, front)) {
            popHeld(owner);
        } else if (handled == kEventsPerTurn || owner.turnBytes >= kBytesPerTurn) {
            busy = true;
            return true;
        } else if (toDefer(owner, front, now)) {
            owner.deferred.push_back(front);
            owner.held.pop_front();
        } else if (!settled(owner, front)) {
            // Its window may have gone since (or before it was watched); the loop goes on meanwhile.
            if (!settling(owner, front)) {
                askSettle(owner);
                flushOwner(owner, hold);
            }
            return false;
        } else {
            const GtkHeldEvent event = front;
            popHeld(owner);
            ++handled;
            if (event.refused) {
                refuseRequest(owner, event.request);
            } else {
                handleOwnerEvent(owner, event, hold);
            }
        }
    }
    return false;
}

// The counter the intake adds to, read back to 0.
void takeWakes(const GtkSelectionOwner& owner) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = ::read(owner.wakeLoop, &count, sizeof count);
}

gboolean prepareOwner(GSource* source, gint* timeout) {
    GtkSelectionOwner& owner = *reinterpret_cast<OwnerSource*>(source)->owner;
    *timeout = -1;
    OwnerHold hold(owner);
    // What any call made since reaches the server before the loop sleeps.
    flushOwner(owner, hold);
    if (owner.resting) return FALSE;
    const std::int64_t now = g_get_monotonic_time();
    if (deferredDue(owner, now)) return TRUE;
    if (!owner.deferred.empty()) {
        // (Rounded up: the loop wakes once it is due.)
        *timeout = static_cast<gint>((owner.deferred.front().at + kPastBudgetWaitUs - now + 999) / 1000);
    }
    return !owner.held.empty() && !waitsForSettle(owner);
}

gboolean checkOwner(GSource* source) {
    GtkSelectionOwner& owner = *reinterpret_cast<OwnerSource*>(source)->owner;
    OwnerHold hold(owner);
    if (owner.resting) return FALSE;
    if (g_source_query_unix_fd(source, owner.socket) != 0) return TRUE;
    return (!owner.held.empty() && !waitsForSettle(owner)) || deferredDue(owner, g_get_monotonic_time());
}

void rest(GtkSelectionOwner& owner);

gboolean dispatchOwner(GSource* source, GSourceFunc, gpointer) {
    GtkSelectionOwner& owner = *reinterpret_cast<OwnerSource*>(source)->owner;
    takeWakes(owner);
    OwnerHold hold(owner);
    if (owner.resting) return G_SOURCE_CONTINUE;
    const std::size_t heldBefore = owner.held.size();
    bool busy = false;
    const bool more = handleHeld(owner, hold, g_get_monotonic_time(), busy);
    // (Events that waited for an answer are handled a turn's worth at a time: a turn that left fewer
    // than it found did more than came.)
    busy = busy && owner.held.size() >= heldBefore;
    owner.busyTurns = busy ? owner.busyTurns + 1 : 0;
    if (owner.busyTurns > kMostBusyTurns) {
        cutOff(owner);
        owner.busyTurns = 0;
    }
    flushOwner(owner, hold);
    if (more) rest(owner);
    return G_SOURCE_CONTINUE;
}

GSourceFuncs kOwnerFuncs = {prepareOwner, checkOwner, dispatchOwner, nullptr, nullptr, nullptr};

// Both ways out of a rest go (the one that ended it included).
gboolean resume(gpointer data) {
    auto& owner = *static_cast<GtkSelectionOwner*>(data);
    OwnerHold hold(owner);
    owner.resting = false;
    stopOwnerTimer(owner.resumeIdle);
    stopOwnerTimer(owner.resumeTimer);
    if (owner.socket != nullptr) g_source_modify_unix_fd(owner.source, owner.socket, G_IO_IN);
    return G_SOURCE_REMOVE;
}

// The source sits out until every other source ready now, down to the default idle priority, had
// its turn, or for kRestNs while sources of the default priority keep busy; meanwhile the intake's
// wakes are not watched (they would wake the loop at once, again and again). The intake goes on.
void rest(GtkSelectionOwner& owner) {
    if (owner.resting) return;
    owner.resting = true;
    if (owner.socket != nullptr) g_source_modify_unix_fd(owner.source, owner.socket, static_cast<GIOCondition>(0));
    owner.resumeIdle = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, resume, &owner, nullptr);
    owner.resumeTimer = startOwnerTimer(kRestNs, resume, &owner);
}

}  // namespace

OwnerHold::OwnerHold(GtkSelectionOwner& owner) : lock_(owner.lock) { endWhatWentLeaves(owner); }

void flushOwner(GtkSelectionOwner& owner, OwnerHold& hold) {
    if (owner.wire.out.empty() || owner.wire.broken) return;
    // The requests go in the order they were made: only the main loop sends, one batch at a time.
    std::vector<std::uint8_t> sending = std::exchange(owner.wire.out, {});
    hold.lock().unlock();
    const bool broken = !sendWireBytes(owner.wire.fd, sending);
    hold.lock().lock();
    if (broken) owner.wire.broken = true;
    endWhatWentLeaves(owner);
}

void noteServerTime(GtkSelectionOwner& owner, std::uint32_t time) {
    // The server's clock, as told by an event read at once, less what the event took to come: the
    // least difference seen is the closest to the clocks' own.
    const auto difference = static_cast<std::uint32_t>(g_get_monotonic_time() / 1000) - time;
    if (!owner.clockDifference || static_cast<std::int32_t>(difference - *owner.clockDifference) < 0) {
        owner.clockDifference = difference;
    }
}

std::uint32_t serverNow(const GtkSelectionOwner& owner) {
    return static_cast<std::uint32_t>(g_get_monotonic_time() / 1000) - owner.clockDifference.value_or(0);
}

void holdRequestsAgain(GtkSelectionOwner& owner, std::span<const GtkTextRequest> requests, bool refused) {
    for (auto request = requests.rbegin(); request != requests.rend(); ++request) {
        GtkHeldEvent event;
        event.code = x11::kSelectionRequest;
        event.refused = refused;
        event.request = *request;
        event.taken = ++owner.taken;
        owner.held.push_front(event);
        countHeld(owner, event, 1);
        if (refused) ++owner.refusalsHeld;
    }
}

void dropHeldEventsOf(GtkSelectionOwner& owner, std::uint32_t window) {
    dropHeld(owner, [&](const GtkHeldEvent& held) {
        return held.request.requestor == window &&
               (held.code == x11::kSelectionRequest || held.code == x11::kPropertyNotify);
    });
}

bool startOwnerConnection(GtkSelectionOwner& owner) {
    int stop[2] = {-1, -1};
    if (::pipe2(stop, O_CLOEXEC) != 0) return false;
    owner.wakeLoop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (owner.wakeLoop < 0) {
        ::close(stop[0]);
        ::close(stop[1]);
        return false;
    }
    owner.stopIntake = stop[1];
    // The intake takes no signal: they go to the threads that wait for them.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    owner.intake = std::thread([&owner, stopped = stop[0]] {
        takeInForEver(owner, stopped);
        ::close(stopped);
    });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    GSource* source = g_source_new(&kOwnerFuncs, sizeof(OwnerSource));
    reinterpret_cast<OwnerSource*>(source)->owner = &owner;
    owner.socket = g_source_add_unix_fd(source, owner.wakeLoop, G_IO_IN);
    g_source_set_can_recurse(source, TRUE);
    g_source_attach(source, nullptr);
    owner.source = source;
    return true;
}

void stopOwnerConnection(GtkSelectionOwner& owner) {
    {
        std::lock_guard<std::mutex> held(owner.lock);
        owner.stopping = true;
    }
    owner.changed.notify_all();
    if (owner.intake.joinable()) {
        const char stop = 0;
        [[maybe_unused]] const ssize_t written = ::write(owner.stopIntake, &stop, 1);
        owner.intake.join();
    }
    if (owner.stopIntake >= 0) ::close(std::exchange(owner.stopIntake, -1));
    if (owner.source != nullptr) {
        g_source_destroy(owner.source);
        g_source_unref(owner.source);
        owner.source = nullptr;
        owner.socket = nullptr;
    }
    if (owner.wakeLoop >= 0) ::close(std::exchange(owner.wakeLoop, -1));
    stopOwnerTimer(owner.resumeIdle);
    stopOwnerTimer(owner.resumeTimer);
    owner.resting = false;
}

guint startOwnerTimer(std::uint64_t waitNs, GSourceFunc fired, gpointer data) {
    return g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(waitNs / 1'000'000), fired, data, nullptr);
}

void stopOwnerTimer(guint& timer) {
    if (timer != 0) g_source_remove(std::exchange(timer, 0));
}

}  // namespace kelvo::standin
