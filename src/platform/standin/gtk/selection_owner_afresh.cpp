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
// connection closes, its queue with it: the requests in it, those that came while the process was
// stopped and in the moment after, go unanswered; so do those held of the programs that asked
// past their budgets (see watchRequestorsAgain), and every answer in pieces ends. The questions
// and calls that waited for the old connection are asked again.

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "platform/standin/gtk/selection_owner_state.hpp"

namespace kelvo::standin {

namespace {

// The earlier windows of the owner's that are still known as its own (a change of the clipboard's
// owner to one of them, told late, is no one else's take).
constexpr std::size_t kPastWindowsKept = 8;

// Opens a connection with its window made: what the owner starts afresh on.
bool openSpare(const std::string& display, X11Wire& spare, std::uint32_t& window) {
    if (!openWire(spare, display.c_str())) return false;
    window = newWireId(spare);
    createInputWindow(spare, window, x11::kPropertyChangeMask);
    std::size_t sent = 0;
    while (sent < spare.out.size()) {
        const ssize_t wrote = ::send(spare.fd, spare.out.data() + sent, spare.out.size() - sent, MSG_NOSIGNAL);
        if (wrote > 0) {
            sent += static_cast<std::size_t>(wrote);
        } else if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            pollfd writable{spare.fd, POLLOUT, 0};
            ::poll(&writable, 1, 100);
        } else {
            closeWire(spare);
            return false;
        }
    }
    spare.out.clear();
    return true;
}

}  // namespace

bool startAfresh(GtkSelectionOwner& owner, OwnerHold& hold) {
    // The spare made ahead takes over at once; without one, a connection is made now, which takes
    // a few round trips to a server that may be slow to answer.
    X11Wire fresh;
    std::uint32_t window = 0;
    std::swap(fresh, owner.spare);
    std::swap(window, owner.spareWindow);
    if (fresh.xcb == nullptr && !openSpare(owner.displayName, fresh, window)) return false;
    if (owner.offered) setSelectionOwner(fresh, window, owner.atoms.clipboard, owner.offered->taken);
    // The old connection's requests not sent yet are of its windows' and its sequence's: they go
    // with it, once the server took the new take in (below).
    std::swap(owner.wire, fresh);
    X11Wire& old = fresh;
    if (owner.pastWindows.size() >= kPastWindowsKept) owner.pastWindows.erase(owner.pastWindows.begin());
    owner.pastWindows.push_back(std::exchange(owner.window, window));
    owner.fullSince = 0;
    owner.fullBytes = 0;
    owner.resumedAt = 0;
    owner.settling = 0;
    owner.drainedAt = 0;
    owner.lastReadBytes = 0;
    watchRequestorsAgain(owner);
    // What calls wait for: the answers come on the new connection.
    if (owner.ownerAsked != 0) owner.ownerAsked = getSelectionOwner(owner.wire, owner.atoms.clipboard);
    if (owner.marking) owner.markSent = changeStamp(owner);
    if (owner.stampWanted) changeStamp(owner);
    ++owner.freshStarts;
    // Another program may have taken the clipboard since the offer's take, and told the old
    // connection. Once the server answered, every request it takes goes to the new window: the old
    // connection closes, and the server lets its queue go (were it to close before, the clipboard
    // would be nobody's meanwhile, and a request the server took then would go to a connection that
    // no longer reads).
    if (owner.offered && !ownerHoldsClipboard(owner, hold)) endOfferTaken(owner);
    closeWire(old);
    return true;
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
