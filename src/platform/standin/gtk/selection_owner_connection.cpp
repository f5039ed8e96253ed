// The clipboard owner's thread: it takes in its connection's events and serves them.
//
// The thread reads the socket as soon as anything comes, a socket read at a time, whatever the main
// loop is doing: each event is looked at where it was read and, unless something is to be done with
// it, dropped there (a request past its window's budget, the goings of windows nobody asked from,
// changes of properties nobody waits on); the few left are held, in order. So the owner takes events
// in far faster than any program can make the display server send them, on a far slower machine
// too, and the server's queue for the connection stays short while the process runs, and drains in
// a moment once it runs again after a stop. Work done for what is taken (answers, refusals, text
// sent) is bounded a turn at a time, and the thread goes on taking in between turns: the events
// held wait for it, not the socket.
//
// An answer to another program goes to the window its request names, by number; the server gives
// the number of a window that went to a window another program makes after it. So each requestor
// window is watched from the moment its first request is taken, and its requests (and its taking of
// the pieces of an answer) are handled only once a question to the server asked after its watch
// began came back: by then the watch is in place, and an error that tells the window had gone before
// it was read, in order among the requests. From then on its going comes in order with whatever else
// the server sends, and the thread answers only when it found the socket empty a moment before: it
// knows every going the server had told of by then, and drops the requests and the answers in
// pieces of the windows that went. The display server is never held from other programs (no grab):
// what remains is the instant between a request and the start of its window's watch (for a window
// not made on the root), and that between the server's last word the thread read and the arrival of
// what the owner sends after it, in which a window can go and its number be handed on.
//
// A program that writes to a window the owner watches without waiting for it (broken, or hostile)
// makes work faster than it is done; after kMostBusyTurns turns in a row that left as much work as
// they found, every transfer is cut off at once.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/standin/gtk/selection_owner_state.hpp"

namespace kelvo::standin {

namespace {

// Events handled in one turn (each may send requests).
constexpr int kEventsPerTurn = 64;
// Bytes of text sent in one turn: four pieces of a long answer.
constexpr std::size_t kBytesPerTurn = std::size_t{4} << 20;
// The longest the thread takes events in before a turn of work.
constexpr std::int64_t kTakeInUs = 2'000;
// Turns in a row that left as much work as they found before the owner counts itself flooded: far
// more than requestors that keep to the protocol ever make, far fewer than take a megabyte.
constexpr int kMostBusyTurns = 64;
// Events held at once (a second or so of the requests of 16 windows that ask as fast as their
// budgets let them); of them, requests past their requestors' budgets, refused in their turn (past
// that, they are dropped).
constexpr std::size_t kMostHeld = 16384;
constexpr std::size_t kMostRefusalsHeld = kMostHeld / 4;
// How recently the thread must have found the socket holding little for what it knows of the
// windows' goings to hold for an answer: a program that asked can end, and another take its window's
// number, in not much longer.
constexpr std::int64_t kCaughtUpUs = 2'000;
// What a read takes at most where the server is behind on nothing: it sends each event as it makes
// it, a few at a time, while it keeps up; where it is behind, it writes a large part of what it
// queued at a time (tens or hundreds of kilobytes), and the socket is found empty between writes.
// While reads take more, the owner asks the server a question now and then, whose answer comes
// after all the server queued before it: one that has not come back after kFarBehindUs, the reads
// meanwhile taking kFarBehindBytes and more, finds the server far behind, and the owner starts
// afresh (startAfresh); what the server queued goes unanswered. (A burst of requests of many
// programs that keep to the protocol, each window within its budget, comes to a few hundred
// kilobytes at most, which the server sends in a moment once the owner reads again, however
// slowly it takes them; a heavy flood on a busy machine has every read take much, the owner
// reading now and then, while the server keeps up all the same.)
constexpr std::size_t kBehindBytes = std::size_t{16} << 10;
constexpr std::int64_t kFarBehindUs = 1'000'000;
constexpr std::size_t kFarBehindBytes = std::size_t{4} << 20;
// Gone on after a stop while flooded, the owner reads until a read takes little (what the server
// queued meanwhile is read whole), or reads that each took much find the queue long: kResumedBytes
// of them kResumedUs after it went on, or kResumedMostBytes at any time (a stop of a moment during
// a flood queues megabytes, one of half a second far more, which the server writes a socket's
// worth at a time; what programs that keep to the protocol asked meanwhile is a megabyte at
// most). Counted in bytes as well as time, as a busy machine may keep the owner from running for a
// while after it went on. Undecided after kUndecidedUs, it goes on as ever.
constexpr std::size_t kResumedBytes = std::size_t{2} << 20;
constexpr std::size_t kResumedMostBytes = std::size_t{8} << 20;
constexpr std::int64_t kResumedUs = 20'000;
constexpr std::int64_t kUndecidedUs = 1'000'000;
// How long after a program's request was dropped (past its window's budget) the owner counts
// itself flooded.
constexpr std::int64_t kFloodedUs = 2'000'000;
// How often the spare connection is tried for where it cannot be made.
constexpr std::int64_t kSpareRetryUs = 1'000'000;
// How long a window that asked past its budget must have asked nothing before its requests have their
// turn: a program that asks far more than a reader does may end at any moment while it asks, and
// one that ended has gone by then, its going read before the answer (sent to its window's number,
// which the server may have handed on already, it would reach the next program).
constexpr std::int64_t kQuietUs = 50'000;
// Requests held of one window at once: what a window that asks past its budget takes of the
// requests held is its own share.
constexpr int kMostHeldOfRequestor = 512;
// How long a call waits for the server at a time before it looks again.
constexpr int kWaitMs = 100;
// GetProperty's code.
constexpr std::uint8_t kGetProperty = 20;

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

bool hold(GtkSelectionOwner& owner, const GtkHeldEvent& event) {
    if (heldCount(owner) >= kMostHeld) return false;
    owner.held.push_back(event);
    owner.held.back().since = g_get_monotonic_time();
    countHeld(owner, owner.held.back(), 1);
    if (event.refused) ++owner.refusalsHeld;
    return true;
}

void takeRequest(GtkSelectionOwner& owner, const std::uint8_t* record, std::int64_t now) {
    if (field32(record, 8) != owner.window) return;
    const std::uint32_t requestor = field32(record, 12);
    // The window asks anew: a refusal of what it may have asked of an old connection would reach it
    // as this one's answer.
    if (!owner.lostTo.empty()) owner.lostTo.erase(requestor);
    const GtkAdmission admission = admitRequest(owner, requestor, field32(record, 20), now);
    if (admission == GtkAdmission::dropped) {
        owner.floodedAt = now;
        return;
    }
    const bool refused = admission == GtkAdmission::refused;
    if (refused && owner.refusalsHeld >= kMostRefusalsHeld) return;
    const auto heldOfRequestor = owner.heldRequests.find(requestor);
    if (heldOfRequestor != owner.heldRequests.end() && heldOfRequestor->second >= kMostHeldOfRequestor) return;
    GtkHeldEvent event;
    event.code = x11::kSelectionRequest;
    event.refused = refused;
    event.request = {requestor, field32(record, 16), field32(record, 20), field32(record, 24), field32(record, 4)};
    event.at = now;
    hold(owner, event);
}

void takeChange(GtkSelectionOwner& owner, const std::uint8_t* record, std::uint32_t sequence) {
    GtkHeldEvent event;
    event.code = x11::kPropertyNotify;
    event.state = record[16];
    event.request.requestor = field32(record, 4);
    event.request.property = field32(record, 8);
    event.request.time = field32(record, 12);
    if (event.request.requestor == owner.window) {
        noteServerTime(owner, event.request.time);
        // An old connection's change: the server did all it asked before.
        if (event.request.property == owner.atoms.handover && owner.handoversDue > 0) --owner.handoversDue;
        if (event.request.property == owner.atoms.stamp) {
            owner.stampTime = event.request.time;
            // A mark is handled in its turn, after every event taken before it.
            if (owner.marking && sequence == owner.markSent) hold(owner, event);
        }
        return;
    }
    // So many held: the answers in pieces are cut off (they would wait too long), and what they
    // asked is dropped.
    if (ownerWants(owner, event) && !hold(owner, event)) cutOff(owner);
}

// One record read from the connection.
void takeRecord(GtkSelectionOwner& owner, const std::uint8_t* record, std::int64_t now) {
    // The server sends these of its own; another program can send any event, of any window it names.
    if ((record[0] & x11::kSentBit) != 0) return;
    switch (record[0]) {
        case x11::kSelectionRequest:
            takeRequest(owner, record, now);
            return;
        case x11::kDestroyNotify:
            ownerNoteGone(owner, field32(record, 8));
            return;
        case x11::kPropertyNotify:
            takeChange(owner, record, recordSequence(owner.wire, record));
            return;
        case x11::kSelectionClear:
            if (field32(record, 8) == owner.window) {
                GtkHeldEvent event;
                event.code = x11::kSelectionClear;
                event.request.selection = field32(record, 12);
                event.request.time = field32(record, 4);
                hold(owner, event);
            }
            return;
        case x11::kReply: {
            const std::uint32_t sequence = recordSequence(owner.wire, record);
            // The windows watched before the question are watched by now: their goings come in order.
            if (owner.settling != 0 && sequence == owner.settling) {
                ownerNoteSettled(owner, std::exchange(owner.settling, 0));
                owner.settledAsked = owner.settlingAskedAt;
            }
            if (owner.ownerAsked != 0 && sequence == owner.ownerAsked) {
                owner.ownerAsked = 0;
                if (retiringWindow(owner, field32(record, 8))) {
                    owner.ownerAskedAgain = true;
                } else {
                    owner.ownerAnswer = field32(record, 8);
                }
            }
            if (owner.handoverAsked != 0 && sequence == owner.handoverAsked) {
                owner.handoverOwner = field32(record, 8);
                owner.handoverAsked = 0;
            }
            noteTransferChecked(owner, sequence, field32(record, 8));
            return;
        }
        case x11::kError:
            if (record[1] == x11::kBadWindow && record[10] == x11::kChangeWindowAttributes) {
                ownerNoteError(owner, field32(record, 4), recordSequence(owner.wire, record));
            } else if (record[10] == kGetProperty) {
                // The window went: its going ends the answer.
                noteTransferChecked(owner, recordSequence(owner.wire, record), std::nullopt);
            }
            return;
        default:
            return;
    }
}

// Takes in what the socket holds (the lock let go while it is read), until it holds no more or
// `until` (monotonic µs) passed; whether more may wait.
bool takeIn(GtkSelectionOwner& owner, OwnerHold& hold, std::int64_t until) {
    for (;;) {
        hold.lock().unlock();
        const WireRead read = readWire(owner.wire);
        const std::int64_t now = g_get_monotonic_time();
        hold.lock().lock();
        while (const std::uint8_t* record = nextRecord(owner.wire)) {
            takeRecord(owner, record, now);
            ++owner.recordsTaken;
        }
        if (read == WireRead::closed) owner.wire.broken = true;
        // The last read that took anything took little: the server sends each event as it makes
        // it, and is behind on nothing. (Behind, it writes as much as the socket takes, a write now
        // and then, and the socket is found empty between them.)
        if (read == WireRead::some) {
            owner.lastReadBytes = owner.wire.lastRead;
            if (owner.wire.lastRead < kBehindBytes) {
                owner.fullSince = 0;
                owner.fullBytes = 0;
            } else {
                if (owner.fullSince == 0) owner.fullSince = now;
                owner.fullBytes += owner.wire.lastRead;
            }
        }
        owner.drainedAt = owner.lastReadBytes < kBehindBytes ? now : 0;
        if (owner.drainedAt != 0) owner.lastDrained = now;
        owner.changed.notify_all();
        if (read != WireRead::some) return false;
        if (now >= until) return true;
    }
}

// Sends the requests made so far, taking in what comes meanwhile while the server takes no more.
void sendMade(GtkSelectionOwner& owner, OwnerHold& hold) {
    while (!owner.wire.out.empty() && !owner.wire.broken) {
        // The requests go in the order they were made: only this thread sends, one batch at a time.
        std::vector<std::uint8_t> sending = std::exchange(owner.wire.out, {});
        std::size_t sent = 0;
        while (sent < sending.size() && !owner.wire.broken) {
            const ssize_t wrote =
                ::send(owner.wire.fd, sending.data() + sent, sending.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (wrote > 0) {
                sent += static_cast<std::size_t>(wrote);
            } else if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // The server takes no more now: it reads what others sent meanwhile, and never
                // waits for this process to read; the events it sends meanwhile are taken in.
                hold.lock().unlock();
                pollfd ready{owner.wire.fd, POLLIN | POLLOUT, 0};
                ::poll(&ready, 1, -1);
                hold.lock().lock();
                if ((ready.revents & POLLIN) != 0) takeIn(owner, hold, g_get_monotonic_time() + kTakeInUs);
            } else if (wrote < 0 && errno != EINTR) {
                owner.wire.broken = true;
            }
        }
    }
}

// Whether the held event writes to another program's window (answers a request, or sends the next
// piece of an answer): the window's going, were it gone, must have been read before.
bool writesToOther(const GtkSelectionOwner& owner, const GtkHeldEvent& event) {
    const bool toWindow = event.code == x11::kSelectionRequest || event.code == x11::kPropertyNotify;
    return toWindow && othersWindow(owner, event.request.requestor);
}

// When the window that asked past its budget may have its requests' turn (0: at once): once it has
// asked nothing for kQuietUs (while the owner offers a text: otherwise every request is refused at
// once).
std::int64_t quietAt(const GtkSelectionOwner& owner, std::uint32_t window) {
    const auto kept = owner.requestors.find(window);
    if (owner.offered == nullptr || kept == owner.requestors.end() || !kept->second.exceeded) return 0;
    return kept->second.lastRequest + kQuietUs;
}

// Whether the front event is a request to put off: one of a window that asked past its budget and
// has not been quiet long enough since.
bool toDefer(const GtkSelectionOwner& owner, const GtkHeldEvent& front, std::int64_t now) {
    return front.code == x11::kSelectionRequest && front.at != 0 && writesToOther(owner, front) &&
           now < quietAt(owner, front.request.requestor);
}

// The requests put off whose windows have been quiet long enough go after every event held, in the
// order they came: the requests of other windows taken meanwhile are not held back behind a flood's.
void takeDeferred(GtkSelectionOwner& owner, std::int64_t now) {
    const auto waiting = std::stable_partition(
        owner.deferred.begin(), owner.deferred.end(),
        [&](const GtkHeldEvent& deferred) { return now >= quietAt(owner, deferred.request.requestor); });
    owner.held.insert(owner.held.end(), owner.deferred.begin(), waiting);
    owner.deferred.erase(owner.deferred.begin(), waiting);
}

// Whether the window's watch is in place: a question asked after it began came back.
bool watched(const GtkSelectionOwner& owner, std::uint32_t window) {
    const auto kept = owner.requestors.find(window);
    return kept != owner.requestors.end() && kept->second.settled;
}

// Whether the question on its way was asked after the window's watch began.
bool watchAsked(const GtkSelectionOwner& owner, std::uint32_t window) {
    const auto kept = owner.requestors.find(window);
    return owner.settling != 0 && kept != owner.requestors.end() &&
           static_cast<std::int32_t>(kept->second.watchedFrom - owner.settling) < 0;
}

// Whether what the thread knows of the windows' goings is recent: it found the socket empty a moment
// ago.
bool caughtUp(const GtkSelectionOwner& owner, std::int64_t now) {
    return owner.drainedAt != 0 && now - owner.drainedAt <= kCaughtUpUs;
}

// Whether what the thread knows of the windows' goings holds from a moment after the front event was
// held: a question asked since came back. So it answers a window that asked within its budget
// (as readers do) while the server stays behind in writing to it (a flood on a busy machine): the
// window's going from the moment its request was taken to the answer's arrival is not known. A
// window that asked past its budget (a program that may end at any moment) waits for the thread to
// catch up.
bool knownSince(const GtkSelectionOwner& owner, const GtkHeldEvent& front) {
    return owner.settledAsked != 0 && owner.settledAsked >= front.since &&
           !askedPastBudget(owner, front.request.requestor);
}

void askSettle(GtkSelectionOwner& owner) {
    owner.settlingAskedAt = g_get_monotonic_time();
    if (owner.settling == 0) owner.unansweredSince = owner.settlingAskedAt;
    owner.settling = getInputFocus(owner.wire);
    // (0 stands for none: the numbers wrap around.)
    if (owner.settling == 0) owner.settling = getInputFocus(owner.wire);
}

enum class Turn : std::uint8_t {
    idle,      // nothing held can be handled
    settling,  // the front waits for the answer to a question
    behind,    // the front waits for the thread to find the server behind on nothing
    more,      // the turn's bound came with more to handle
};

// Handles the events held, as far as a turn goes.
Turn handleHeld(GtkSelectionOwner& owner, OwnerHold& hold, std::int64_t now) {
    int handled = 0;
    owner.turnBytes = 0;
    takeDeferred(owner, now);
    // Gone on after a stop while flooded: nothing is answered until it is known whether the owner
    // starts afresh (an answer's request may be on the connection that goes).
    if (owner.resumedAt != 0) return Turn::behind;
    while (!owner.held.empty()) {
        const GtkHeldEvent& front = owner.held.front();
        if (!ownerWants(owner, front)) {
            popHeld(owner);
        } else if (handled == kEventsPerTurn || owner.turnBytes >= kBytesPerTurn) {
            return Turn::more;
        } else if (toDefer(owner, front, now)) {
            owner.deferred.push_back(front);
            owner.held.pop_front();
        } else if (writesToOther(owner, front) && !watched(owner, front.request.requestor)) {
            // Its window may have gone before its watch began.
            if (!watchAsked(owner, front.request.requestor)) askSettle(owner);
            return Turn::settling;
        } else if (writesToOther(owner, front) && !caughtUp(owner, g_get_monotonic_time()) &&
                   !knownSince(owner, front)) {
            // Its window may have gone since. A question's answer comes after all the server sent
            // before it: where the reads that take it take little, the server is behind on nothing
            // (and where nothing more comes, it is the read that tells).
            if (owner.settling == 0) askSettle(owner);
            if (owner.held.size() > 1 && askedPastBudget(owner, front.request.requestor)) {
                // The events held after it go on meanwhile (it waits with those put off): the
                // requests of a program that asked past its budget hold no other program back.
                owner.deferred.push_back(front);
                owner.held.pop_front();
                continue;
            }
            return Turn::behind;
        } else {
            const GtkHeldEvent event = front;
            popHeld(owner);
            ++handled;
            if (event.lost) {
                // Unless the window asked anew meanwhile.
                if (owner.lostTo.erase(event.request.requestor) != 0) refuseRequest(owner, event.request);
            } else if (event.refused) {
                refuseRequest(owner, event.request);
            } else {
                handleOwnerEvent(owner, event, hold);
            }
        }
    }
    return Turn::idle;
}

// The next time anything held comes due.
std::int64_t nextDue(const GtkSelectionOwner& owner, std::int64_t timers, std::int64_t handover) {
    std::int64_t next = timers;
    const auto sooner = [&](std::int64_t at) {
        if (at != 0 && (next == 0 || at < next)) next = at;
    };
    sooner(handover);
    for (const GtkHeldEvent& deferred : owner.deferred) sooner(quietAt(owner, deferred.request.requestor));
    if (owner.resumedAt != 0) sooner(owner.resumedAt + (owner.fullBytes >= kResumedBytes ? kResumedUs : kUndecidedUs));
    sooner(owner.nextSweep);
    return next;
}

// The process went on after a stop (SIGCONT), and the thread's wake to tell it of that.
std::atomic<bool> gResumed{false};
std::atomic<int> gResumeWake{-1};

void onResumed(int) {
    gResumed = true;
    const int wake = gResumeWake.load();
    const char woken = 0;
    if (wake >= 0 && ::write(wake, &woken, 1) < 0) return;
}

// Whether the server is far behind in sending: a while of reads that each took much, and much in
// all; or, where the process went on after a stop while a program flooded it, much read before any
// read took little (the server's queue then is as long as the stop, and the flood goes on adding
// to it; what programs that keep to the protocol asked meanwhile is far less).
bool farBehind(GtkSelectionOwner& owner, std::int64_t now) {
    if (owner.resumedAt != 0) {
        const bool far = owner.fullBytes >= kResumedMostBytes ||
                         (owner.fullBytes >= kResumedBytes && now - owner.resumedAt >= kResumedUs);
        const bool readWhole = owner.drainedAt != 0 && owner.drainedAt >= owner.resumedAt;
        if (far || readWhole || now - owner.resumedAt >= kUndecidedUs) owner.resumedAt = 0;
        return far;
    }
    return owner.fullSince != 0 && owner.settling != 0 && now - owner.unansweredSince >= kFarBehindUs &&
           owner.fullBytes >= kFarBehindBytes;
}

// Whether a program flooded the owner lately.
bool floodedLately(const GtkSelectionOwner& owner, std::int64_t now) {
    return owner.floodedAt != 0 && now - owner.floodedAt < kFloodedUs;
}

// The thread: takes in, and serves, until the connection ends. Its last turn sends what the
// requests made hold.
void serve(GtkSelectionOwner& owner) {
    OwnerHold hold(owner);
    pollfd ready[2] = {{owner.wire.fd, POLLIN, 0}, {owner.woken, POLLIN, 0}};
    Turn turn = Turn::idle;
    for (;;) {
        // Gone on after a stop: the server may have queued much meanwhile.
        if (gResumed.exchange(false) && floodedLately(owner, g_get_monotonic_time())) {
            owner.resumedAt = g_get_monotonic_time();
            owner.fullSince = 0;
            owner.fullBytes = 0;
        }
        const bool more = takeIn(owner, hold, g_get_monotonic_time() + kTakeInUs);
        // Reads that take much: how far behind is the server? (See kFarBehindUs.)
        if (owner.fullSince != 0 && owner.settling == 0 && !owner.wire.broken) askSettle(owner);
        if (farBehind(owner, g_get_monotonic_time()) && startAfresh(owner, hold)) ready[0].fd = owner.wire.fd;
        const std::int64_t now = g_get_monotonic_time();
        const std::int64_t handover = handOver(owner, now);
        const std::int64_t timers = endWhatIsDue(owner, now);
        sweepRequestors(owner, now);
        const std::size_t heldBefore = owner.held.size();
        turn = owner.wire.broken ? Turn::idle : handleHeld(owner, hold, now);
        // (Events that waited for an answer are handled a turn's worth at a time: a turn that left
        // fewer than it found did more than came.)
        const bool busy = turn == Turn::more && owner.held.size() >= heldBefore;
        owner.busyTurns = busy ? owner.busyTurns + 1 : 0;
        if (owner.busyTurns > kMostBusyTurns) {
            cutOff(owner);
            owner.busyTurns = 0;
        }
        sendMade(owner, hold);
        owner.changed.notify_all();
        if (owner.stopping || owner.wire.broken) break;
        if (more || turn == Turn::more) continue;
        // Idle: the spare connection is made, where there is none (tried a second apart).
        if (owner.spare.xcb == nullptr && now - owner.spareTriedAt >= kSpareRetryUs) {
            owner.spareTriedAt = now;
            makeSpare(owner, hold);
            continue;
        }
        // Nothing to do until the server sends something, a call wakes the thread, or what is held
        // comes due.
        const std::int64_t until = nextDue(owner, timers, handover);
        const int waitMs = until == 0 ? -1 : static_cast<int>(std::max<std::int64_t>(0, (until - now + 999) / 1000));
        hold.lock().unlock();
        ::poll(ready, 2, waitMs);
        if ((ready[1].revents & POLLIN) != 0) {
            char wakes[64];
            [[maybe_unused]] const ssize_t got = ::read(owner.woken, wakes, sizeof wakes);
        }
        hold.lock().lock();
    }
    owner.changed.notify_all();
}

void wakeThread(const GtkSelectionOwner& owner) {
    const char wake = 0;
    [[maybe_unused]] const ssize_t written = ::write(owner.wakeThread, &wake, 1);
}

}  // namespace

void takeOwnerRecord(GtkSelectionOwner& owner, const std::uint8_t* record, std::int64_t now) {
    takeRecord(owner, record, now);
}

void flushOwner(GtkSelectionOwner& owner, OwnerHold& hold) {
    if (owner.wire.out.empty()) return;
    if (hold.serving()) {
        sendMade(owner, hold);
    } else {
        wakeThread(owner);
    }
}

bool awaitServerStep(GtkSelectionOwner& owner, OwnerHold& hold) {
    if (owner.wire.broken || owner.stopping) return false;
    if (!hold.serving()) {
        // The thread sends what was asked, and tells of what comes.
        wakeThread(owner);
        owner.changed.wait_for(hold.lock(), std::chrono::milliseconds(kWaitMs));
        return !owner.wire.broken;
    }
    // (A handover under way goes on meanwhile: what is waited for may wait for its end.)
    handOver(owner, g_get_monotonic_time());
    sendMade(owner, hold);
    if (!takeIn(owner, hold, g_get_monotonic_time() + kTakeInUs) && !owner.wire.broken) {
        // Nothing came yet: the server answers without waiting for anybody.
        hold.lock().unlock();
        pollfd readable{owner.wire.fd, POLLIN, 0};
        ::poll(&readable, 1, kWaitMs);
        hold.lock().lock();
    }
    return !owner.wire.broken;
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
        event.since = g_get_monotonic_time();
        owner.held.push_front(event);
        countHeld(owner, event, 1);
        if (refused) ++owner.refusalsHeld;
    }
    if (!requests.empty()) wakeThread(owner);
}

void dropHeldWhere(GtkSelectionOwner& owner, const std::function<bool(const GtkHeldEvent&)>& drop) {
    dropHeld(owner, drop);
}

bool holdEvent(GtkSelectionOwner& owner, const GtkHeldEvent& event) { return hold(owner, event); }

void dropHeldEventsOf(GtkSelectionOwner& owner, std::uint32_t window) {
    dropHeld(owner, [&](const GtkHeldEvent& held) {
        return held.request.requestor == window &&
               (held.code == x11::kSelectionRequest || held.code == x11::kPropertyNotify);
    });
}

bool startOwnerThread(GtkSelectionOwner& owner) {
    int wake[2] = {-1, -1};
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    owner.woken = wake[0];
    owner.wakeThread = wake[1];
    // The thread takes no signal: they go to the threads that wait for them.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    {
        std::lock_guard<std::mutex> held(owner.lock);
        owner.thread = std::thread([&owner] { serve(owner); });
        owner.threadId = owner.thread.get_id();
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // A stop is noted as the process goes on, where nothing else of the process's takes SIGCONT.
    struct sigaction resumed = {};
    if (::sigaction(SIGCONT, nullptr, &resumed) == 0 && resumed.sa_handler == SIG_DFL) {
        gResumeWake = owner.wakeThread;
        resumed.sa_handler = onResumed;
        resumed.sa_flags = SA_RESTART;
        sigemptyset(&resumed.sa_mask);
        ::sigaction(SIGCONT, &resumed, nullptr);
    }
    return true;
}

void stopOwnerThread(GtkSelectionOwner& owner) {
    {
        std::lock_guard<std::mutex> held(owner.lock);
        owner.stopping = true;
    }
    int expected = owner.wakeThread;
    gResumeWake.compare_exchange_strong(expected, -1);
    if (owner.thread.joinable()) {
        wakeThread(owner);
        owner.thread.join();
    }
    if (owner.spareMaker.joinable()) owner.spareMaker.join();
    if (owner.woken >= 0) ::close(std::exchange(owner.woken, -1));
    if (owner.wakeThread >= 0) ::close(std::exchange(owner.wakeThread, -1));
}

}  // namespace kelvo::standin
