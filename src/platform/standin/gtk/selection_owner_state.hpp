#pragma once

// Private to the clipboard's owner (selection_owner*.cpp, selection_text_forms.cpp): its records.
// The owner serves this process's plain text from a window of an X connection of its own
// (x11_wire.hpp), which a thread of its own serves (selection_owner_connection.cpp): it reads the
// requests of other programs, the goings of their windows and the answers to the questions it asks
// the display server as they come, and answers the requests, whatever the main loop is doing. The
// main loop offers the text (a copy takes the clipboard) and makes its forms other than UTF-8.

#include <glib.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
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
    std::uint32_t stamp = 0;  // changed on the owner's window to learn the display server's time
    // Changed on the owner's window by each connection it started afresh from (startAfresh): once
    // the change came, the server did everything that connection asked before it.
    std::uint32_t handover = 0;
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
    // A refusal of a request that may have gone with a connection the owner started afresh from
    // (startAfresh): the window asked a moment before, and may wait for an answer that never
    // comes. It goes only where the window asked nothing on the new connection before its turn.
    bool lost = false;
    // A request's; a change's window and atom in `requestor` and `property`; a clear's selection in
    // `selection`.
    GtkTextRequest request;
    std::int64_t at = 0;     // the monotonic time (µs) it was taken at (0: a request held again)
    std::int64_t since = 0;  // the monotonic time (µs) it was held (taken, or held again)
};

// A form of the offered text other than UTF-8 (Latin-1, compound text), made when first asked
// for: a short text's at once, a long one's a bounded part each turn of the main loop.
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
    guint maker = 0;           // the main loop's: makes the forms that waiting requests ask for
    std::int64_t boundAt = 0;  // (µs) a pending text that has not come by then is given up
    // The windows of requestors refused for having waited for it: what they ask for next (another
    // form, as readers do after a refusal) is refused at once.
    std::vector<std::uint32_t> waitedOut;
};

// A request waiting for a pending text to come, or for the form it asks for to be made.
struct GtkWaitingRequest {
    GtkTextRequest request;
    std::uint32_t property = 0;
    std::int64_t until = 0;  // (µs) refused once it waited kClipboardClaimWaitNs (0: for a form, until made)
};

// An answer sent in pieces (INCR): the next goes once the requestor deleted the one before.
struct GtkTextTransfer {
    std::uint32_t requestor = 0;
    std::uint32_t property = 0;
    std::uint32_t type = 0;
    std::shared_ptr<const std::string> bytes;
    std::size_t sent = 0;
    std::int64_t until = 0;  // (µs) the requestor took no piece by then: it is given up
    // Its last piece went on a connection the owner started afresh from (startAfresh), whose news of
    // the requestor's taking it may have gone with that connection: once the server did all that
    // connection asked, the property is looked at (`checking`: the question's number; 0: none
    // asked), and, where the requestor took the piece, the next goes.
    bool resuming = false;
    std::uint32_t checking = 0;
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
    // for at the end to take the pieces of an answer, and its requests wait until it has asked
    // nothing for a moment.
    std::int64_t whole = 0;
    std::int64_t refusals = 0;
    bool exceeded = false;
    std::int64_t lastRequest = 0;  // the monotonic time (µs) of its last request
    std::uint32_t lastTarget = 0;  // what it asked for last
    std::int64_t lastActive = 0;   // the monotonic time (µs) it last asked, or took a piece of an answer
};

// What becomes of a request, decided when it is taken from the connection.
enum class GtkAdmission : std::uint8_t {
    dropped,  // not the owner's, or past its window's budget of refusals too
    handled,  // answered as it asks, once its turn comes
    refused,  // past its window's budget: refused once its turn comes
};

// The owner's state, guarded by `lock` (but for the connection's input buffer, its thread's own).
struct GtkSelectionOwner {
    GtkSelectionConnection* shared = nullptr;  // the reads' connection: the display, for text forms
    GtkOwnerAtoms atoms;
    std::string displayName;
    X11Wire wire;
    std::mutex lock;
    std::condition_variable changed;  // the thread took something in
    std::thread thread;
    std::thread::id threadId;
    int wakeThread = -1;  // written to wake the thread: requests to send, work to do, or the end
    int woken = -1;       // the thread's end of it
    bool stopping = false;
    std::uint32_t window = 0;  // the window the text is offered from
    // The windows it was offered from before the owner started afresh (startAfresh), the oldest
    // first, and how many times it did.
    std::vector<std::uint32_t> pastWindows;
    int freshStarts = 0;
    // A connection made ahead, with its window, that the owner starts afresh on (none: no xcb).
    X11Wire spare;
    std::uint32_t spareWindow = 0;
    std::int64_t spareTriedAt = 0;  // (monotonic µs)
    std::thread spareMaker;         // the thread that makes it
    bool spareMaking = false;
    // The connections the owner started afresh from, kept open (and no longer read) until the server
    // did all they asked: each changes the handover property of the owner's window, and the
    // changes still to come are `handoversDue`; then the server is asked who holds the clipboard
    // (`handoverAsked`, its answer in `handoverOwner`) before they close, as they do by `retireBy`
    // (monotonic µs) whatever came.
    struct Retiring {
        X11Wire wire;
        std::uint32_t window = 0;
    };
    std::vector<Retiring> retiring;
    int handoversDue = 0;
    std::uint32_t handoverAsked = 0;
    std::optional<std::uint32_t> handoverOwner;
    std::int64_t retireBy = 0;
    // The offer.
    std::unique_ptr<GtkOfferedText> offered;
    std::vector<GtkWaitingRequest> waiting;  // the oldest first
    std::vector<GtkTextTransfer> transfers;  // the oldest first
    // The last pending text given up for its bound, until its text comes or another text is
    // offered: its serial (0: none), the time it was taken at and its page.
    std::uint64_t lapsed = 0;
    std::uint32_t lapsedTaken = 0;
    std::uint64_t lapsedPage = 0;
    // The time a take the main loop waits on was asked at (offer): where the owner starts afresh
    // meanwhile, the new window takes the clipboard at that time.
    std::optional<std::uint32_t> takingAt;
    bool marking = false;        // a mark (markOffers) was sent and has not come back in its turn yet
    std::uint32_t markSent = 0;  // the request that made it

    // The requestor windows, and the last one looked up (a flood asks from one window).
    std::unordered_map<std::uint32_t, GtkRequestor> requestors;
    std::uint32_t lastWindow = 0;
    GtkRequestor* lastRequestor = nullptr;
    std::int64_t nextSweep = 0;   // (µs) when the requestors nothing is kept of are next forgotten (0: none)
    std::int64_t nextForget = 0;  // (µs) where as many are kept as can be, the next time they may be
    // The goings of the windows made on the root window (as requestors' windows mostly are) are
    // watched from an offer's take on, and from a request on, while programs ask, until none asked
    // for a while: the going of such a window is read in order among its requests, even where it
    // went, and its number was handed on, before the first of them was taken. A desktop makes and
    // ends top-level windows all the time, each a few events to read: they are not watched while
    // nobody asks.
    bool rootWatched = false;
    std::int64_t lastAsked = 0;  // the monotonic time (µs) of the last take or request

    // The events taken and not handled yet, the oldest first; of them, requests past their
    // windows' budgets, and the requests of each window.
    std::deque<GtkHeldEvent> held;
    std::size_t refusalsHeld = 0;
    std::unordered_map<std::uint32_t, int> heldRequests;
    // Requests of windows that asked past their budgets, taken a moment ago, the oldest first: they
    // wait a while before their turn (a program that asks far more and ends at once is gone by then)
    // without holding back the events taken after them. Counted with `held`.
    std::deque<GtkHeldEvent> deferred;
    // The windows whose held refusals of requests that may have gone with a connection the owner
    // started afresh from (GtkHeldEvent::lost) still go: a request of the window's own taken since
    // drops its refusal.
    std::unordered_set<std::uint32_t> lostTo;

    // A question to the server on its way (0: none): once it comes back, the server did whatever
    // was asked before it (the watches of the requestor windows among them) and sent whatever it
    // sent before its answer (the errors of the watches of windows that had gone among them), and
    // the thread read it.
    std::uint32_t settling = 0;
    // When that question was asked, and when the last one that came back was (0: none): what the
    // owner knows of the windows' goings holds from then.
    std::int64_t settlingAskedAt = 0;
    std::int64_t settledAsked = 0;
    // Since when a question has been on its way, asked again meanwhile or not: the server's queue
    // for the connection is at least that long.
    std::int64_t unansweredSince = 0;
    // The monotonic time (µs) the thread last found the socket empty, all it had read taken in (0:
    // not since it began reading again): what the owner knows of the windows' goings is as recent as
    // the server's last word then.
    std::int64_t drainedAt = 0;
    std::int64_t lastDrained = 0;   // the last time it did (monotonic µs)
    std::size_t lastReadBytes = 0;  // what the last read that took anything took
    // Since when (monotonic µs) each read took as much as the socket holds (0: the last did not),
    // and how much they took: the server is behind in sending, by as much as it has queued.
    std::int64_t fullSince = 0;
    std::size_t fullBytes = 0;
    std::int64_t resumedAt = 0;  // (monotonic µs) the process went on after a stop, while flooded
    std::int64_t floodedAt = 0;  // (monotonic µs) a request was last dropped, past its window's budget
    // This process's monotonic clock (ms) less the server's, as far as known.
    std::optional<std::uint32_t> clockDifference;
    // A call's wait for the server: the selection's owner asked (the request, its answer), and the
    // server's time (a stamp came).
    std::uint32_t ownerAsked = 0;
    std::optional<std::uint32_t> ownerAnswer;
    // (An answer naming a window the owner started afresh from, while the handover goes on, tells
    // nothing yet: the question is asked again once it ended.)
    bool ownerAskedAgain = false;
    std::optional<std::uint32_t> stampTime;
    bool stampWanted = false;

    // `busyTurns` counts the turns in a row that ended with work left; `turnBytes` the bytes of text
    // sent this turn.
    int busyTurns = 0;
    std::size_t turnBytes = 0;
    std::uint64_t recordsTaken = 0;  // the events, errors and replies the thread took in
};

// A hold of the owner's lock, by its thread or by the main loop.
class OwnerHold {
public:
    explicit OwnerHold(GtkSelectionOwner& owner)
        : lock_(owner.lock), serving_(std::this_thread::get_id() == owner.threadId) {}
    OwnerHold(const OwnerHold&) = delete;
    OwnerHold& operator=(const OwnerHold&) = delete;
    std::unique_lock<std::mutex>& lock() { return lock_; }
    bool serving() const { return serving_; }  // held by the owner's thread

private:
    std::unique_lock<std::mutex> lock_;
    bool serving_;
};

// The owner of the state's clipboard connection, its own connection opened (with its window and
// thread) where it is not yet; null where it cannot be.
GtkSelectionOwner* openOwner(GtkState& state);
// Ends the offer (without the end's wait), the thread, and closes the owner's connection.
void closeOwner(std::unique_ptr<GtkSelectionOwner>& owner);

// selection_owner_connection.cpp: the thread. Every function here is called with the lock held.
// Takes one record (32 bytes: an event, an error or a reply) the connection read at the monotonic
// time `now` (µs): held for its turn, noted, or dropped.
void takeOwnerRecord(GtkSelectionOwner& owner, const std::uint8_t* record, std::int64_t now);
// The requests made so far go: the thread sends them (the main loop wakes it to).
void flushOwner(GtkSelectionOwner& owner, OwnerHold& hold);
// Waits until what the thread takes in makes `done` true; false where the server is gone.
template <typename Done>
bool awaitServer(GtkSelectionOwner& owner, OwnerHold& hold, Done done);
bool awaitServerStep(GtkSelectionOwner& owner, OwnerHold& hold);
std::uint32_t serverNow(const GtkSelectionOwner& owner);
void noteServerTime(GtkSelectionOwner& owner, std::uint32_t time);
// Holds requests again, before every event held, to be answered as they ask (or refused, with
// `refused`) in the thread's turn, as every request is.
void holdRequestsAgain(GtkSelectionOwner& owner, std::span<const GtkTextRequest> requests, bool refused);
// Drops the events held of the window (it went: nobody is there to answer).
void dropHeldEventsOf(GtkSelectionOwner& owner, std::uint32_t window);
// Drops every held event `drop` picks, those put off among them.
void dropHeldWhere(GtkSelectionOwner& owner, const std::function<bool(const GtkHeldEvent&)>& drop);
// Holds an event for its turn after those held (false where as many are held as can be).
bool holdEvent(GtkSelectionOwner& owner, const GtkHeldEvent& event);
// Starts the thread; false where it cannot be.
bool startOwnerThread(GtkSelectionOwner& owner);
// Ends it once it sent what the requests made hold (the lock not held).
void stopOwnerThread(GtkSelectionOwner& owner);

// selection_owner_afresh.cpp: the offer moves to a window of a new connection, and the old one
// closes with what the server queued for it, once the server did all it asked; false where no new
// connection can be made.
bool startAfresh(GtkSelectionOwner& owner, OwnerHold& hold);
// Carries the handover from the connections started afresh from on: sends what they still hold,
// and, once the server did all they asked (or at their bound), makes sure the new window holds the
// clipboard where it should, closes them, and looks at the properties of the answers in pieces
// whose last piece went on them. The next time it is due (0: none).
std::int64_t handOver(GtkSelectionOwner& owner, std::int64_t now);
// Whether the window is one of a connection the owner started afresh from, still handing over.
bool retiringWindow(const GtkSelectionOwner& owner, std::uint32_t window);
// Makes the spare connection where there is none, on a thread of its own.
void makeSpare(GtkSelectionOwner& owner, OwnerHold& hold);

// selection_owner_requestors.cpp: the requestor windows, their budgets and goings.
GtkAdmission admitRequest(GtkSelectionOwner& owner, std::uint32_t requestor, std::uint32_t target, std::int64_t now);
void ownerNoteGone(GtkSelectionOwner& owner, std::uint32_t window);
// An error of a request of the connection's: the watch of a window that had gone already.
void ownerNoteError(GtkSelectionOwner& owner, std::uint32_t window, std::uint32_t sequence);
// The answer to a question asked as the request `asked` came back: the windows watched before it
// are settled.
void ownerNoteSettled(GtkSelectionOwner& owner, std::uint32_t asked);
bool askedPastBudget(const GtkSelectionOwner& owner, std::uint32_t requestor);
// The window took a piece of an answer (a reader of a long text asks again once it has it all).
void noteTookPiece(GtkSelectionOwner& owner, std::uint32_t requestor, std::int64_t now);
// Whether the window is another program's (not the root, not the owner's own).
bool othersWindow(const GtkSelectionOwner& owner, std::uint32_t window);
// The properties of a requestor window are watched while a transfer to it goes on.
void watchProperties(GtkSelectionOwner& owner, std::uint32_t requestor, bool watched);
// A take or a request: the windows made on the root window are watched, from now until programs
// stopped asking for a while.
void noteAsked(GtkSelectionOwner& owner, std::int64_t now);
// The requestors nothing is kept of are forgotten once `nextSweep` came.
void sweepRequestors(GtkSelectionOwner& owner, std::int64_t now);
// With `crowded`, a window that asked a moment ago is forgotten too where nothing else is kept of it.
void forgetRequestors(GtkSelectionOwner& owner, std::int64_t now, bool crowded = false);
// On a new connection: every requestor window that asked within its budget is watched again (as at
// its first request, a question to come back before it is answered), the others forgotten with
// their requests held or waiting and their answers in pieces (a program that asks past its budget
// may end at any moment, and while the old connection was behind, another may have been given its
// window's number); every other answer in pieces goes on (see GtkTextTransfer::resuming); a window
// that asked a moment before the old connection fell behind, and has nothing held, waiting or on
// its way, is sent a refusal of what it asked last (its request may have gone with the old
// connection); the root is watched again, where it was.
void watchRequestorsAgain(GtkSelectionOwner& owner, std::int64_t now);
bool keptRequestor(const GtkSelectionOwner& owner, std::uint32_t window);

// selection_owner.cpp: the offer and the answers.
bool ownerWants(const GtkSelectionOwner& owner, const GtkHeldEvent& event);
void handleOwnerEvent(GtkSelectionOwner& owner, const GtkHeldEvent& event, OwnerHold& hold);
void refuseRequest(GtkSelectionOwner& owner, const GtkTextRequest& request);
// A change of no bytes of the stamp property of the owner's window; the request's number.
std::uint32_t changeStamp(GtkSelectionOwner& owner);
// Whether the clipboard's owner is the owner's window now (asked of the server).
bool ownerHoldsClipboard(GtkSelectionOwner& owner, OwnerHold& hold);
// The offer ends, the clipboard taken by another program (its waiting requests refused).
void endOfferTaken(GtkSelectionOwner& owner);
// Ends what the owner keeps of a window that went: its answers in pieces, its requests waiting.
void forgetWindow(GtkSelectionOwner& owner, std::uint32_t window);
// What came due by `now`: answers whose requestors took no piece for the answer wait, requests
// that waited as long as they may, a pending text past its bound. The next time something comes
// due (0: nothing will).
std::int64_t endWhatIsDue(GtkSelectionOwner& owner, std::int64_t now);
bool transfersGoOn(const GtkSelectionOwner& owner);
std::size_t transfersTo(const GtkSelectionOwner& owner, std::uint32_t window);
// The answer to the question `sequence` about a requestor's property came, its type (0: no such
// property; nullopt: the window went): where it asked whether the requestor took the last piece of
// an answer, the next goes in its turn where it did.
void noteTransferChecked(GtkSelectionOwner& owner, std::uint32_t sequence, std::optional<std::uint32_t> type);
// Asks whether the requestors of the answers in pieces that resume took their last pieces; with
// `ended`, they end instead (it cannot be known).
void checkResumingTransfers(GtkSelectionOwner& owner, bool ended);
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
// Makes the form's next part (compound text: on the main loop, which owns the display's converters).
void makeFormPart(const GtkSelectionOwner& owner, GtkOfferedText& text, GtkTextForm& form);
// Whether the answer to `target` can go now: a short text's forms are made at once, where the
// caller may make them (compound text only on the main loop).
bool formsReadyFor(const GtkSelectionOwner& owner, GtkOfferedText& text, std::uint32_t target, bool compound);
// The answer to `target`, whose forms are made.
GtkTextAnswer answerFor(const GtkSelectionOwner& owner, const GtkOfferedText& text, std::uint32_t target);

template <typename Done>
bool awaitServer(GtkSelectionOwner& owner, OwnerHold& hold, Done done) {
    while (!done()) {
        if (!awaitServerStep(owner, hold)) return false;
    }
    return true;
}

}  // namespace kelvo::standin
