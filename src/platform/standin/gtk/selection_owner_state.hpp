#pragma once

// Private to the clipboard's owner (selection_owner*.cpp): its records. The owner serves this
// process's plain text from a window of an X connection of its own (x11_wire.hpp), which its
// main-loop source reads in bulk: the requests of other programs, the goings of their windows, and
// the answers to the questions it asks the display server.

#include <glib.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/standin/gtk/x11_wire.hpp"

namespace kelvo::standin {

struct GtkState;
struct GtkSelectionConnection;

// The atoms the owner names (the same on every connection of a display).
struct GtkOwnerAtoms {
    std::uint32_t clipboard = 0;
    std::uint32_t targets = 0;
    std::uint32_t incr = 0;
    std::uint32_t utf8 = 0;
    std::uint32_t plainUtf8 = 0;
    std::uint32_t compoundText = 0;
    std::uint32_t text = 0;
    std::uint32_t timestamp = 0;
    std::uint32_t stamp = 0;       // changed on the owner's window to learn the display server's time
    std::uint32_t settleMark = 0;  // changed there to learn the time the server took a question at
};

// A program's request for the owner's text.
struct GtkTextRequest {
    std::uint32_t requestor = 0;
    std::uint32_t selection = 0;
    std::uint32_t target = 0;
    std::uint32_t property = 0;  // 0: none named
    std::uint32_t time = 0;      // 0: "now"
};

// An event for the owner, taken from its connection and not handled yet.
struct GtkHeldEvent {
    std::uint8_t code = 0;   // a request, a clear, or a change of a property
    std::uint8_t state = 0;  // a change's: new value or deleted
    bool refused = false;    // a request to be refused (past its window's budget)
    GtkTextRequest request;  // a request's; a change's window and atom in `requestor` and
                             // `property`; a clear's selection in `selection`
    // Its number among the events taken (or requests held again), which tells the questions to the
    // server asked after it.
    std::uint64_t taken = 0;
    std::int64_t at = 0;  // the monotonic time (µs) it was taken at (0: a request held again)
};

// A form of the offered text other than UTF-8 (Latin-1, compound text), made when first asked
// for: a short text's at once, a long one's a bounded part each turn of the loop.
struct GtkTextForm {
    bool made = false;
    // Once made: the bytes, null where the text has no exact form of this kind (compound text);
    // `exact` once no character had to be replaced (Latin-1).
    std::shared_ptr<const std::string> bytes;
    bool exact = true;
    // While it is being made: the UTF-8 bytes done so far, and what they made.
    std::size_t done = 0;
    std::string making;
};

// The text this process offers, from its take until it is replaced, given up or taken away.
struct GtkOfferedText {
    std::uint64_t serial = 0;
    std::uint32_t taken = 0;  // the display server's time of the take
    std::uint64_t page = 0;   // the page whose request took it; 0: none known
    bool pending = false;     // taken before its text came
    std::shared_ptr<const std::string> utf8;
    GtkTextForm latin1;
    GtkTextForm compound;
    guint maker = 0;  // makes the forms that waiting requests ask for, a part each turn
    guint bound = 0;  // ends a pending text that never comes
    // The windows of requestors refused for having waited for it: what they ask for next (another
    // form, as readers do after a refusal) is refused at once.
    std::vector<std::uint32_t> waitedOut;
};

struct GtkSelectionOwner;

// A request waiting for a pending text to come, or for the form it asks for to be made.
struct GtkWaitingRequest {
    GtkSelectionOwner* owner = nullptr;
    GtkTextRequest request;
    std::uint32_t property = 0;
    guint timer = 0;  // refuses it once it waited kClipboardClaimWaitNs
};

// An answer sent in pieces (INCR): the next goes once the requestor deleted the one before.
struct GtkTextTransfer {
    GtkSelectionOwner* owner = nullptr;
    std::uint32_t requestor = 0;
    std::uint32_t property = 0;
    std::uint32_t type = 0;
    std::shared_ptr<const std::string> bytes;
    std::size_t sent = 0;
    guint timer = 0;  // the requestor took no piece for the answer wait: it is given up
};

// A window that asked for the owner's text. Another program's is watched (its going; its
// properties while an answer in pieces goes to it) from the moment its first request is taken (were
// it made on the root window, its going is watched already: see GtkSelectionOwner::rootWatched),
// for as long as anything of it is kept: requests held or waiting, an answer in pieces, its having
// waited out a pending text, or a budget not whole again. Then it is forgotten, and no longer
// watched. The windows the owner watches for itself (the root, its own) are never watched for a
// request: they keep the events they have.
struct GtkRequestor {
    // The sequence number of the request that began watching it: its going from then on comes in
    // order with its requests, and its going before then, as an error of that request.
    std::uint32_t watchedFrom = 0;
    bool settled = false;    // a question to the server asked after that came back
    bool own = false;        // the root, or the owner's own window: never watched, always refused
    std::uint32_t mask = 0;  // the events watched
    // The window's budget of requests: the monotonic times (µs) by which its shares of answers and
    // of refusals are whole again. A window that asked past it (broken, or flooding) is not waited
    // for at the end to take the pieces of an answer, and its requests wait a moment before their
    // turn.
    std::int64_t whole = 0;
    std::int64_t refusals = 0;
    bool exceeded = false;
};

// What becomes of a request, decided when it is taken from the connection.
enum class GtkAdmission : std::uint8_t {
    dropped,  // not the owner's, or past its window's budget of refusals too
    handled,  // answered as it asks, once its turn comes
    refused,  // past its window's budget: refused once its turn comes
};

// The owner's state. Its connection's events are taken in by a thread of its own (the intake),
// which reads the socket as fast as the server writes, whatever the main loop is doing: it decides
// for each event, where it was read, whether anything is to be done with it, drops the rest, and
// holds the others for the main loop, in order. Everything but the intake's input buffer is guarded
// by `lock`, which the main loop's code holds whenever it looks at the owner (a call waiting for
// the server lets it go meanwhile).
struct GtkSelectionOwner {
    GtkSelectionConnection* shared = nullptr;  // the reads' connection: the display, for text forms
    GtkOwnerAtoms atoms;
    X11Wire wire;
    std::mutex lock;
    std::condition_variable changed;  // the intake took something in
    std::thread intake;
    int stopIntake = -1;  // written to end the intake (a pipe's end)
    int wakeLoop = -1;    // an event counter the intake adds to: the main loop's source watches it
    bool stopping = false;
    GSource* source = nullptr;
    gpointer socket = nullptr;  // the source's watch of `wakeLoop`
    std::uint32_t window = 0;   // the window the text is offered from
    // The offer.
    std::unique_ptr<GtkOfferedText> offered;
    std::vector<std::unique_ptr<GtkWaitingRequest>> waiting;  // the oldest first
    std::vector<std::unique_ptr<GtkTextTransfer>> transfers;
    // The last pending text given up for its bound, until its text comes or another text is
    // offered: its serial (0: none), the time it was taken at and its page.
    std::uint64_t lapsed = 0;
    std::uint32_t lapsedTaken = 0;
    std::uint64_t lapsedPage = 0;
    bool marking = false;        // a mark (markOffers) was sent and has not come back in its turn yet
    std::uint32_t markSent = 0;  // the request that made it

    // The requestor windows, and the last one looked up (a flood asks from one window).
    std::unordered_map<std::uint32_t, GtkRequestor> requestors;
    std::uint32_t lastWindow = 0;
    GtkRequestor* lastRequestor = nullptr;
    guint sweeper = 0;            // forgets the requestors nothing is kept of any more
    bool sweepWanted = false;     // the intake asks the main loop to start the sweeper
    std::int64_t nextForget = 0;  // (µs) where as many are kept as can be, the next time they may be
    // The goings of the windows made on the root window (as requestors' windows mostly are) are
    // watched from an offer's take on, and from a request on, while programs ask, until none asked
    // for a while: the going of such a window is read in order among its requests, even where it
    // went, and its number was handed on, before the first of them was taken. A desktop makes and
    // ends top-level windows all the time, each a few events to read: they are not watched while
    // nobody asks.
    bool rootWatched = false;
    std::int64_t lastAsked = 0;  // the monotonic time (µs) of the last take or request
    // Windows that went, noted by the intake: what the main loop still keeps of them (answers in
    // pieces, requests waiting for the text) ends before it does anything else.
    std::vector<std::uint32_t> gone;

    // The events taken and not handled yet, the oldest first; of them, requests past their
    // windows' budgets, and the requests of each window.
    std::deque<GtkHeldEvent> held;
    std::size_t refusalsHeld = 0;
    std::unordered_map<std::uint32_t, int> heldRequests;
    // Requests of windows that asked past their budgets, taken a moment ago, the oldest first: they
    // wait a while before their turn (a program that asks far more and ends at once is gone by then)
    // without holding back the events taken after them. Counted with `held`.
    std::deque<GtkHeldEvent> deferred;

    // A question to the server on its way (0: none), whose answer comes after every event the
    // server sent before it took the question: the goings of the windows of the events taken
    // before it was asked (`settlingCovers` of them) were read by then, were they gone, and what
    // those events ask of their windows can be done, for a short while after the server's time it
    // took the question at (`settlingTime`, told by a change of a property, `settlingMark`, just
    // before). An answer that comes later than that settles nothing: the question is asked again.
    // `settled` events were, as of `settledTime`.
    std::uint32_t settling = 0;
    std::uint32_t settlingMark = 0;
    std::optional<std::uint32_t> settlingTime;
    std::uint64_t taken = 0;
    std::uint64_t settlingCovers = 0;
    std::uint64_t settled = 0;
    std::uint32_t settledTime = 0;
    // This process's monotonic clock (ms) less the server's, as far as known.
    std::optional<std::uint32_t> clockDifference;
    // A call's wait for the server: the selection's owner asked (the request, its answer), and the
    // server's time (a stamp came).
    std::uint32_t ownerAsked = 0;
    std::optional<std::uint32_t> ownerAnswer;
    std::optional<std::uint32_t> stampTime;

    // The source's turns: resting lets the loop's other sources run before the next; `busyTurns`
    // counts the turns in a row that ended with work left; `turnBytes` the bytes of text sent this
    // turn.
    bool resting = false;
    guint resumeIdle = 0;
    guint resumeTimer = 0;
    int busyTurns = 0;
    std::size_t turnBytes = 0;
};

// The main loop's hold of the owner: the lock, and once it is taken (again), what the windows that
// went leave is ended.
class OwnerHold {
public:
    explicit OwnerHold(GtkSelectionOwner& owner);
    OwnerHold(const OwnerHold&) = delete;
    OwnerHold& operator=(const OwnerHold&) = delete;
    std::unique_lock<std::mutex>& lock() { return lock_; }

private:
    std::unique_lock<std::mutex> lock_;
};
// What the windows that went leave ends (the lock held).
void endWhatWentLeaves(GtkSelectionOwner& owner);

// The owner of the state's clipboard connection, its own connection opened (with its window) where
// it is not yet; null where it cannot be.
GtkSelectionOwner* openOwner(GtkState& state);
// Ends the offer (without the end's wait) and closes the owner's connection.
void closeOwner(std::unique_ptr<GtkSelectionOwner>& owner);

// selection_owner_connection.cpp: the connection's intake and the main loop's turns. Every
// function here but the intake's own is called with the lock held.
// Sends what the requests made so far hold: the lock is let go while the socket takes them.
void flushOwner(GtkSelectionOwner& owner, OwnerHold& hold);
// Waits (the lock let go) until the intake took in what makes `done` true; false where the server
// is gone.
template <typename Done>
bool awaitServer(GtkSelectionOwner& owner, OwnerHold& hold, Done done);
std::uint32_t serverNow(const GtkSelectionOwner& owner);
void noteServerTime(GtkSelectionOwner& owner, std::uint32_t time);
// Holds requests again, before every event held, to be answered as they ask (or refused, with
// `refused`) in the source's turn, as every request is.
void holdRequestsAgain(GtkSelectionOwner& owner, std::span<const GtkTextRequest> requests, bool refused);
// Drops the events held of the window (it went: nobody is there to answer).
void dropHeldEventsOf(GtkSelectionOwner& owner, std::uint32_t window);
// Starts the intake and the main loop's source; false where they cannot be.
bool startOwnerConnection(GtkSelectionOwner& owner);
// Ends both (the lock not held).
void stopOwnerConnection(GtkSelectionOwner& owner);

// selection_owner_requestors.cpp: the requestor windows, their budgets and goings.
GtkAdmission admitRequest(GtkSelectionOwner& owner, std::uint32_t requestor, std::int64_t now);
void ownerNoteGone(GtkSelectionOwner& owner, std::uint32_t window);
// An error of a request of the connection's: the watch of a window that had gone already.
void ownerNoteError(GtkSelectionOwner& owner, std::uint32_t window, std::uint32_t sequence);
// The answer to a question asked as the request `asked` came back: the windows watched before it
// are settled.
void ownerNoteSettled(GtkSelectionOwner& owner, std::uint32_t asked);
bool askedPastBudget(const GtkSelectionOwner& owner, std::uint32_t requestor);
// Whether the window is another program's (not the root, not the owner's own).
bool othersWindow(const GtkSelectionOwner& owner, std::uint32_t window);
// The properties of a requestor window are watched while a transfer to it goes on.
void watchProperties(GtkSelectionOwner& owner, std::uint32_t requestor, bool watched);
// A take or a request: the windows made on the root window are watched, from now until programs
// stopped asking for a while.
void noteAsked(GtkSelectionOwner& owner, std::int64_t now);
void forgetRequestors(GtkSelectionOwner& owner, std::int64_t now);
bool keptRequestor(const GtkSelectionOwner& owner, std::uint32_t window);

// selection_owner.cpp: the offer and the answers.
bool ownerWants(const GtkSelectionOwner& owner, const GtkHeldEvent& event);
void handleOwnerEvent(GtkSelectionOwner& owner, const GtkHeldEvent& event, OwnerHold& hold);
void refuseRequest(GtkSelectionOwner& owner, const GtkTextRequest& request);
void forgetWaitedOut(GtkSelectionOwner& owner, std::uint32_t window);
void dropWaitingOf(GtkSelectionOwner& owner, std::uint32_t window);
void endTransfersTo(GtkSelectionOwner& owner, std::uint32_t window);
bool transfersGoOn(const GtkSelectionOwner& owner);
std::size_t transfersTo(const GtkSelectionOwner& owner, std::uint32_t window);
bool waitingOf(const GtkSelectionOwner& owner, std::uint32_t window);
bool waitedOut(const GtkSelectionOwner& owner, std::uint32_t window);
void endTextTransfers(GtkSelectionOwner& owner);
// Ends every answer sent in pieces to a program that asked past its budget.
void endTransfersPastBudget(GtkSelectionOwner& owner);
// The offer goes: the clipboard is given up where it is still this process's, every request for
// its text not answered yet is refused, and so is every request that still comes, those the
// server sent before the clipboard was given up among them, which have all come once the mark
// this sends (markOffers) came back. Every answer sent in pieces ends where it stands.
void endOffers(GtkSelectionOwner& owner, OwnerHold& hold);
// Changes a property of the owner's window and notes the owner as `marking` until the change came
// back in its turn: by then the server did everything sent before, and the owner handled every
// event that came before.
void markOffers(GtkSelectionOwner& owner, OwnerHold& hold);

// selection_text_forms.cpp: the forms of the text other than UTF-8.
struct GtkTextAnswer {
    std::uint32_t type = 0;
    std::shared_ptr<const std::string> bytes;  // null: the text has no such form
};
// The form an answer to `target` needs and that is not made yet; null when there is none.
GtkTextForm* formToMake(const GtkSelectionOwner& owner, GtkOfferedText& text, std::uint32_t target);
// Makes the form's next part.
void makeFormPart(const GtkSelectionOwner& owner, GtkOfferedText& text, GtkTextForm& form);
// Whether the answer to `target` can go now: a short text's forms are made at once.
bool formsReadyFor(const GtkSelectionOwner& owner, GtkOfferedText& text, std::uint32_t target);
// The answer to `target`, whose forms are made.
GtkTextAnswer answerFor(const GtkSelectionOwner& owner, const GtkOfferedText& text, std::uint32_t target);

// A main-loop timer at default priority.
guint startOwnerTimer(std::uint64_t waitNs, GSourceFunc fired, gpointer data);
void stopOwnerTimer(guint& timer);

template <typename Done>
bool awaitServer(GtkSelectionOwner& owner, OwnerHold& hold, Done done) {
    flushOwner(owner, hold);
    owner.changed.wait(hold.lock(), [&] { return done() || owner.wire.broken || owner.stopping; });
    endWhatWentLeaves(owner);
    return done();
}

}  // namespace kelvo::standin
