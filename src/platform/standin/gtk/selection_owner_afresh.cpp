// The clipboard owner starts afresh on a new connection when the display server's queue for its
// connection fell far behind, as it does where the process was stopped (a debugger's breakpoint,
// Ctrl+Z) while another program asked it for the clipboard as fast as it could.
//
// Found while checking the display server: while it keeps up, it writes each event to the owner
// the moment it makes it; once the owner's socket was full (the owner not reading), it queues the
// events in memory, and then writes no more than the socket takes at a time, moving the rest of its
// queue down after each write: a queue of a few hundred megabytes (a stop of half a second during a
// flood) takes it longer to write than the flood takes to add to it, and the owner would never catch
// up while the flood goes on (a queue of a few megabytes comes in a moment). The owner's offer
// moves to the window of a connection made ahead, taken at the same time as before, and the old
// connection is no longer read: the requests in its queue, those that came while the process was
// stopped and in the moment after, are never seen; a window that asked a moment before is sent a
// refusal of what it asked last, so that a reader whose request went with the queue asks again at
// once. The requests held of the programs that asked past their budgets go too (see
// watchRequestorsAgain).
//
// Every answer in pieces goes on. The old connection stays open until the server did all it asked
// (the last pieces it sent among them): it changes a property of the new window, and the server
// tells the new connection of that change once it came to it. Then the server is asked who holds
// the clipboard (a take the old connection asked may have come after the new one's), the old
// connection closes, its queue with it, and the property of each answer in pieces is looked at:
// where the requestor took the last piece (its deletion told only to the old connection), the next
// goes; the deletions from the moment the new connection watched are told to it.

#include <poll.h>

#include <algorithm>
#include <thread>
#include <utility>

#include "platform/standin/gtk/selection_owner_state.hpp"

namespace kelvo::standin {

namespace {

// The earlier windows of the owner's that are still known as its own (a change of the clipboard's
// owner to one of them, told late, is no one else's take).
constexpr std::size_t kPastWindowsKept = 8;
// Connections still handing over at once (past them, the oldest closes whatever it asked), and how
// long one may take: the server does what a connection asked in a moment, however far behind it is
// in writing to it.
constexpr std::size_t kMostRetiring = 4;
constexpr std::int64_t kRetireUs = 5'000'000;
// How long a new connection's server may take to answer its first question.
constexpr std::int64_t kSpareAnswerUs = 5'000'000;
// How soon what a connection handing over could not send yet is sent again.
constexpr std::int64_t kRetiringSendUs = 10'000;

// The new window takes the clipboard at the time of the take a call waits on, or of the offer's.
void takeAgain(GtkSelectionOwner& owner) {
    if (!owner.takingAt && !owner.offered) return;
    setSelectionOwner(owner.wire, owner.window, owner.atoms.clipboard,
                      owner.takingAt ? *owner.takingAt : owner.offered->taken);
}

// Opens a connection with its window made: what the owner starts afresh on. The window is there
// once this returns (the server answered a question asked after it): the changes of its property
// that the old connections make then reach it.
bool openSpare(const std::string& display, X11Wire& spare, std::uint32_t& window) {
    if (!openWire(spare, display.c_str())) return false;
    window = newWireId(spare);
    createInputWindow(spare, window, x11::kPropertyChangeMask);
    const std::uint32_t asked = getInputFocus(spare);
    const std::int64_t until = g_get_monotonic_time() + kSpareAnswerUs;
    bool answered = false;
    while (!answered && !spare.broken && g_get_monotonic_time() < until) {
        pollfd ready{spare.fd, static_cast<short>(POLLIN | (spare.out.empty() ? 0 : POLLOUT)), 0};
        ::poll(&ready, 1, 100);
        sendWithoutWaiting(spare);
        if (readWire(spare) == WireRead::closed) break;
        while (const std::uint8_t* record = nextRecord(spare)) {
            answered = answered || (record[0] == x11::kReply && recordSequence(spare, record) == asked);
        }
    }
    if (!answered) closeWire(spare);
    return answered;
}

}  // namespace

bool retiringWindow(const GtkSelectionOwner& owner, std::uint32_t window) {
    return std::any_of(owner.retiring.begin(), owner.retiring.end(),
                       [&](const GtkSelectionOwner::Retiring& retiring) { return retiring.window == window; });
}

bool startAfresh(GtkSelectionOwner& owner, OwnerHold& hold) {
    // The spare made ahead takes over at once; without one, a connection is made now, which takes
    // a few round trips to a server that may be slow to answer.
    X11Wire fresh;
    std::uint32_t window = 0;
    std::swap(fresh, owner.spare);
    std::swap(window, owner.spareWindow);
    if (fresh.xcb == nullptr && !openSpare(owner.displayName, fresh, window)) return false;
    const std::int64_t now = g_get_monotonic_time();
    std::swap(owner.wire, fresh);
    const std::uint32_t oldWindow = std::exchange(owner.window, window);
    std::erase(owner.pastWindows, owner.window);
    if (owner.pastWindows.size() >= kPastWindowsKept) owner.pastWindows.erase(owner.pastWindows.begin());
    owner.pastWindows.push_back(oldWindow);
    takeAgain(owner);
    owner.fullSince = 0;
    owner.fullBytes = 0;
    owner.resumedAt = 0;
    owner.settling = 0;
    owner.drainedAt = 0;
    owner.lastReadBytes = 0;
    watchRequestorsAgain(owner, now);
    // What calls wait for: the answers come on the new connection.
    if (owner.ownerAsked != 0) owner.ownerAsked = getSelectionOwner(owner.wire, owner.atoms.clipboard);
    if (owner.marking) owner.markSent = changeStamp(owner);
    if (owner.stampWanted) changeStamp(owner);
    ++owner.freshStarts;
    // The old connection sends what its requests not sent yet hold (a take or a give-up a call
    // asked among them), then its change of the new window's property; so does each connection
    // still handing over from before.
    if (owner.retiring.size() >= kMostRetiring) {
        closeWire(owner.retiring.front().wire);
        owner.retiring.erase(owner.retiring.begin());
    }
    owner.retiring.push_back({std::move(fresh), oldWindow});
    for (GtkSelectionOwner::Retiring& retiring : owner.retiring) {
        changeProperty(retiring.wire, x11::kAppend, owner.window, owner.atoms.handover, x11::kAtomString, 8, {});
        sendWithoutWaiting(retiring.wire);
    }
    owner.handoversDue = static_cast<int>(owner.retiring.size());
    owner.handoverAsked = 0;
    owner.handoverOwner.reset();
    owner.retireBy = now + kRetireUs;
    static_cast<void>(hold);
    return true;
}

std::int64_t handOver(GtkSelectionOwner& owner, std::int64_t now) {
    if (owner.retiring.empty()) return 0;
    bool unsent = false;
    for (GtkSelectionOwner::Retiring& retiring : owner.retiring) unsent = !sendWithoutWaiting(retiring.wire) || unsent;
    const bool over = now >= owner.retireBy;
    if (!over && owner.handoversDue > 0) return unsent ? now + kRetiringSendUs : owner.retireBy;
    if (!over && !owner.handoverOwner) {
        // The server did all the old connections asked: who holds the clipboard now?
        if (owner.handoverAsked == 0) owner.handoverAsked = getSelectionOwner(owner.wire, owner.atoms.clipboard);
        return owner.retireBy;
    }
    // A take of an old connection's came after the new one's (or, past the bound, it is not known
    // whether one did): taken again, and asked again (were an old window to hold the clipboard as
    // its connection closes, it would be nobody's).
    const bool pastHolds = owner.handoverOwner && retiringWindow(owner, *owner.handoverOwner);
    if ((pastHolds || (over && !owner.handoverOwner)) && (owner.offered || owner.takingAt)) {
        takeAgain(owner);
        if (!over) {
            owner.handoverOwner.reset();
            owner.handoverAsked = 0;
            return handOver(owner, now);
        }
    }
    for (GtkSelectionOwner::Retiring& retiring : owner.retiring) closeWire(retiring.wire);
    owner.retiring.clear();
    // Another program took the clipboard meanwhile: its turn tells (a clear held).
    if (owner.offered && owner.handoverOwner && *owner.handoverOwner != owner.window) {
        GtkHeldEvent clear;
        clear.code = x11::kSelectionClear;
        clear.request.selection = owner.atoms.clipboard;
        holdEvent(owner, clear);
    }
    if (owner.ownerAskedAgain) {
        owner.ownerAskedAgain = false;
        owner.ownerAsked = getSelectionOwner(owner.wire, owner.atoms.clipboard);
    }
    // Where the server did not come to all the old connections asked by their bound, whether a
    // requestor took its last piece cannot be told (the piece may not have gone): those answers end.
    checkResumingTransfers(owner, !owner.handoverOwner);
    owner.handoversDue = 0;
    owner.handoverAsked = 0;
    owner.handoverOwner.reset();
    return 0;
}

void makeSpare(GtkSelectionOwner& owner, OwnerHold& hold) {
    if (owner.spare.xcb != nullptr || owner.spareMaking || owner.stopping) return;
    // (The last maker let the lock go for the last time before it ended.)
    if (owner.spareMaker.joinable()) owner.spareMaker.join();
    owner.spareMaking = true;
    // Made on a thread of its own: a new connection takes a few round trips, and the server would
    // queue meanwhile what a flood asks of a thread that waited for them.
    owner.spareMaker = std::thread([&owner, display = owner.displayName] {
        X11Wire spare;
        std::uint32_t window = 0;
        const bool made = openSpare(display, spare, window);
        OwnerHold madeHold(owner);
        owner.spareMaking = false;
        if (made && owner.spare.xcb == nullptr && !owner.stopping) {
            std::swap(owner.spare, spare);
            owner.spareWindow = window;
        }
        if (spare.xcb != nullptr) closeWire(spare);
    });
    static_cast<void>(hold);
}

}  // namespace kelvo::standin
