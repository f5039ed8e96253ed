#pragma once

// Private to the clipboard's X connection and its two users (selection_connection.cpp,
// selection_reader.cpp, selection_owner.cpp): the records, which hold Xlib's types. Included after
// every other header: Xlib's macros (None, Status, ...) would replace the stand-in's names.

#include <glib.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/standin/gtk/selection_connection.hpp"
#include "platform/standin/standin.hpp"

#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace kelvo::standin {

struct GtkSelectionConnection;

// What the owner of a read's target may still do to the read's window.
enum class GtkReadStage : std::uint8_t {
    quiet,        // nothing: the window may go
    asked,        // answer the target asked
    incremental,  // send the next piece of its answer
};

// One read going on: the target asked last and what came of it so far.
struct GtkSelectionRead {
    GtkSelectionConnection* connection = nullptr;
    std::uint64_t number = 0;
    ClipboardType type = ClipboardType::plain_text;
    std::uint64_t limit = 0;
    ClipboardReadDone done;
    Window requestor = None;
    Atom asked = None;
    GtkReadStage stage = GtkReadStage::quiet;
    std::vector<Atom> untried;  // the targets to ask next when the one asked gives no text, preferred first
    Atom pieceType = None;      // the type of an incremental answer, from its first piece
    std::string bytes;          // the answer so far, 32-bit items as four bytes each
    guint timer = 0;
    ClipboardReadEnd timerEnd = ClipboardReadEnd::no_answer;  // how the read ends when the timer fires
    guint boundTimer = 0;                                     // ends the read as too_slow
};

// The window of a transfer a read gave up: whatever the owner still sends to it is deleted unread.
struct GtkSelectionDrain {
    GtkSelectionConnection* connection = nullptr;
    Window window = None;
    Atom asked = None;
    bool incremental = false;  // pieces come; otherwise the owner's answer to `asked` may still come
    guint timer = 0;           // the answer wait
    guint boundTimer = 0;      // the drain's own bound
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
    Time taken = CurrentTime;  // the display server's time of the take
    std::uint64_t page = 0;    // the web view whose request took it; 0: none known
    bool pending = false;      // taken before its text came
    std::shared_ptr<const std::string> utf8;
    GtkTextForm latin1;
    GtkTextForm compound;
    guint maker = 0;  // makes the forms that waiting requests ask for, a part each turn
    guint bound = 0;  // ends a pending text that never comes
    // The windows of requestors refused for having waited for it: what they ask for next (another
    // form, as readers do after a refusal) is refused at once.
    std::vector<Window> waitedOut;
};

// A program's request for the text, waiting for a pending text to come, or for the form it asks
// for to be made.
struct GtkWaitingRequest {
    GtkSelectionConnection* connection = nullptr;
    XSelectionRequestEvent request{};
    Atom property = None;
    guint timer = 0;  // refuses it once it waited kClipboardClaimWaitNs
};

// An answer sent in pieces (INCR): the next goes once the requestor deleted the one before.
struct GtkTextTransfer {
    GtkSelectionConnection* connection = nullptr;
    Window requestor = None;
    Atom property = None;
    Atom type = None;
    std::shared_ptr<const std::string> bytes;
    std::size_t sent = 0;
    bool watched = false;  // this connection selected the requestor's events for it
    guint timer = 0;       // the requestor took no piece for the answer wait: it is given up
};

// A window of another program that asked for the owner's text. It is watched (its going; its
// properties while an answer in pieces goes to it) from the moment its first request is taken from
// the connection (were it made on the root window, its going is watched already: see
// GtkSelectionOwner::rootWatched), for as long as anything of it is kept: requests held or waiting, an answer in
// pieces, its having waited out a pending text, or a budget not whole again. Then it is forgotten,
// and no longer watched.
struct GtkRequestor {
    // The sequence number of the request that began watching it: its going from then on comes in
    // order with its requests, and its going before then, as an error of that request.
    std::uint32_t watchedFrom = 0;
    bool settled = false;    // a question to the server asked after that came back
    std::uint32_t mask = 0;  // the events watched
    // The window's budget of requests: the monotonic times (µs) by which its shares of answers
    // and of refusals are whole again. A window that asked past it (broken, or flooding) is not
    // waited for at the end to take the pieces of an answer.
    std::int64_t whole = 0;
    std::int64_t refusals = 0;
    bool exceeded = false;
};

struct GtkSelectionOwner {
    Window window = None;  // made with the first offer
    std::unique_ptr<GtkOfferedText> offered;
    std::vector<std::unique_ptr<GtkWaitingRequest>> waiting;  // the oldest first
    std::vector<std::unique_ptr<GtkTextTransfer>> transfers;
    // The requestor windows of other programs, and this connection's own reads' windows (which
    // are never watched here: the reads know their goings).
    std::unordered_map<Window, GtkRequestor> requestors;
    guint sweeper = 0;            // forgets the requestors nothing is kept of any more
    std::int64_t nextForget = 0;  // (µs) where as many are kept as can be, the next time they may be
    // The goings of the windows made on the root window (as requestors' windows mostly are) are
    // watched from an offer's take on, and from a request on, while programs ask, until none asked
    // for kRootQuietNs: the going of such a window is read in order among its requests, even where
    // it went, and its number was handed on, before the first of them was taken from the
    // connection (this process stopped, say). A desktop makes and ends top-level windows all the
    // time, each a few events to read: they are not watched while nobody asks.
    bool rootWatched = false;
    std::int64_t lastAsked = 0;  // the monotonic time (µs) of the last take or request
    bool marking = false;        // a mark (markOffers) was sent and the server has not told of it yet
    // The last pending text given up for its bound, until its text comes or another text is
    // offered: its serial (0: none), the time it was taken at and its page.
    std::uint64_t lapsed = 0;
    Time lapsedTaken = CurrentTime;
    std::uint64_t lapsedPage = 0;
};

// What becomes of a request for the owner's text, decided when it is taken from the connection.
enum class GtkAdmission : std::uint8_t {
    dropped,  // not the owner's, past its program's budget of refusals too, or not a program's
              // request (an event another program sent)
    handled,  // answered as it asks, once its turn comes
    refused,  // past its program's budget: refused once its turn comes
};

// An event taken from the connection and not handled yet.
struct GtkHeldEvent {
    XEvent event;
    bool refused = false;  // a request to be refused (past its program's budget, say)
    // Its number among the events taken (or requests held again), which tells the questions to
    // the server asked after it (GtkSelectionConnection::settling).
    std::uint64_t taken = 0;
    std::int64_t at = 0;  // the monotonic time (µs) it was taken at (0: a request held again)
};

struct GtkSelectionConnection {
    Display* display = nullptr;
    xcb_connection_t* xcb = nullptr;  // the same connection, whose events XCB queues
    std::uint32_t idBase = 0;         // the ids of this connection's own windows: (id & ~idMask) == idBase
    std::uint32_t idMask = 0;
    std::size_t requestBytes = 0;  // the largest request the server takes
    GSource* events = nullptr;
    gpointer socket = nullptr;  // the source's watch of the connection's socket
    Atom clipboard = None;
    Atom property = None;  // where every read's answer goes, on the read's own window
    Atom targets = None;
    Atom incr = None;
    Atom utf8 = None;
    Atom plainUtf8 = None;
    Atom compoundText = None;
    Atom text = None;
    Atom html = None;
    Atom rtf = None;
    Atom applicationRtf = None;
    Atom timestamp = None;
    Atom stamp = None;       // changed on the owner's window to learn the display server's time
    Atom settleMark = None;  // changed there to learn the time the server took a question at
    // The reads.
    std::map<std::uint64_t, std::unique_ptr<GtkSelectionRead>> reads;
    std::uint64_t nextRead = 1;
    std::vector<std::unique_ptr<GtkSelectionDrain>> drains;  // the oldest first
    // The offers.
    GtkSelectionOwner owner;
    // The events taken from XCB and not handled yet, the oldest first: the next the source handles,
    // and those that came while a call waited for a reply or an event of its own.
    std::deque<GtkHeldEvent> held;
    std::size_t refusalsHeld = 0;                  // of them, requests past their programs' budgets
    std::unordered_map<Window, int> heldRequests;  // of them, the requests of each requestor window
    // Requests of windows that asked past their budgets, taken a moment ago, the oldest first: they
    // wait a while before their turn (a program that asks far more and ends at once is gone by then)
    // without holding back the events taken after them. Counted with `held`.
    std::deque<GtkHeldEvent> deferred;
    // A question to the server on its way (0: none), whose answer comes after every event the
    // server sent before it took the question: the goings of the windows of the events taken
    // before it was asked (`settlingCovers` of them) were read by then, were they gone, and what
    // those events ask of their windows can be done, for a short while after the server's time it
    // took the question at (`settlingTime`, told by a change of a property, `settlingMark`, just
    // before). `settled` events were, as of the last answer that came soon enough (or late, to a
    // question asked again), as of `settledTime`.
    std::uint32_t settling = 0;
    std::uint32_t settlingMark = 0;
    std::optional<std::uint32_t> settlingTime;
    std::uint64_t taken = 0;
    std::uint64_t settlingCovers = 0;
    std::uint64_t settled = 0;
    std::uint32_t settledTime = 0;
    bool askedAgain = false;  // the question on its way asked again, the answer before having come late
    // This process's monotonic clock (ms) less the server's, as far as known.
    std::optional<std::uint32_t> clockDifference;
    // The source's turns: resting lets the loop's other sources run before the next; `busyTurns`
    // counts the turns in a row that ended with work left; `turnBytes` the bytes of text the
    // owner sent this turn.
    bool resting = false;
    guint resumeIdle = 0;   // ends the rest once the loop's other sources had their turn
    guint resumeTimer = 0;  // or once the rest's bound passed
    int busyTurns = 0;
    std::size_t turnBytes = 0;
};

// Opens the connection to GDK's display unless it is open; false when it cannot be.
bool connectSelection(GtkState& state);
GtkSelectionConnection& selectionConnection(GtkState& state);

// The reads' and the owner's share of the source's events: each tells whether it wants one (an
// event nobody wants is dropped unhandled), handles one (and leaves the other's), and cuts every
// transfer of its own off at once (a client floods the connection). A request for the owner's text
// is admitted once, when it is taken from the connection: its window is watched from then on (see
// GtkRequestor), one beyond its window's budget is refused in its turn (or dropped, past its budget
// of refusals or where so many such are held already), and an event another program sent in the
// form of a request is dropped. A window's going is noted as it is taken too (ownerNoteGone), in
// its place among the requests, and so is an error that tells a window went before it was watched
// (ownerNoteError): the requests held of it before are dropped (nobody is there to answer), and
// those after it of a window given the same number are another program's, with a budget of its own.
bool readWants(const GtkSelectionConnection& connection, const XEvent& event);
bool ownerWants(const GtkSelectionConnection& connection, const XEvent& event);
GtkAdmission admitRequest(GtkSelectionConnection& connection, const XSelectionRequestEvent& request);
void ownerNoteGone(GtkSelectionConnection& connection, Window window);
void ownerNoteError(GtkSelectionConnection& connection, const xcb_generic_error_t& error);
// The answer to a question asked as the request `asked` came back: the requestor windows watched
// before it are settled.
void ownerNoteSettled(GtkSelectionConnection& connection, std::uint32_t asked);
// Whether the requestor window asked past its budget (broken, or flooding).
bool ownerAskedPastBudget(const GtkSelectionConnection& connection, Window requestor);
// Refuses a request (one past its window's budget).
void refuseRequest(GtkSelectionConnection& connection, const XSelectionRequestEvent& request);
// Holds the requests again, before every event held, to be answered as they ask (or refused, with
// `refused`) in the source's turn, as every request is.
void holdRequestsAgain(GtkSelectionConnection& connection, std::span<const XSelectionRequestEvent> requests,
                       bool refused);
// Drops the requests held of the window (it went: nobody is there to answer).
void dropHeldRequestsOf(GtkSelectionConnection& connection, Window window);
void handleReadEvent(GtkSelectionConnection& connection, const XEvent& event);
void handleOwnerEvent(GtkSelectionConnection& connection, const XEvent& event);
void cutOffReads(GtkSelectionConnection& connection);
void cutOffOffers(GtkSelectionConnection& connection);
// Whether a read has, or had and still drains, this window.
bool readsWindow(const GtkSelectionConnection& connection, Window window);
// For the end. Every read ends as cancelled (drained where the owner may still send); every drain
// ends, its window going.
void endReads(GtkSelectionConnection& connection);
void endDrains(GtkSelectionConnection& connection);
// The offer goes: the clipboard is given up where it is still this process's, and every request
// for its text not answered yet is refused; so is every request that still comes, those the server
// sent before the clipboard was given up among them, which have all come once the mark this sends
// (markOffers) came back. Every answer sent in pieces ends where it stands, the requestor's window
// no longer watched.
void endOffers(GtkSelectionConnection& connection);
// Changes a property of the owner's window (made where there is none yet), and notes the owner as
// `marking` until the server tells of the change: by then the server did everything sent before.
void markOffers(GtkSelectionConnection& connection);
void endTextTransfers(GtkSelectionConnection& connection);
// Ends every answer sent in pieces to a program that asked past its budget.
void endTransfersPastBudget(GtkSelectionConnection& connection);

// Takes the event (and frees it) into `held`, after those held before: a request as admitRequest
// tells, any other once the reads or the owner want it; the rest is dropped, and so is every event
// another program sent, but for the answers to reads (which owners send). An error of a request the
// connection sent is noted (ownerNoteError) and dropped. Past kMostHeld events
// held, every transfer is cut off first, and what is still wanted past it is dropped too.
void holdEvent(GtkSelectionConnection& connection, xcb_generic_event_t* event);
// Waits for the reply to the request `sequence`, sent through XCB, holding the events that come
// before it as holdEvent does: the server may have many to send first, which are read a few
// kilobytes at a time. The reply, to be freed; null where there is none (an error, or the server is
// gone).
void* awaitReply(GtkSelectionConnection& connection, unsigned int sequence);
// The event as Xlib has it; false for an event no user of the connection handles.
bool xEventOf(const GtkSelectionConnection& connection, const xcb_generic_event_t& raw, XEvent& event);

// The display server's time (ms) of a change of a property of the owner's window, read now: it
// tells the server's clock. The server's time now, as far as it is told.
void noteServerTime(GtkSelectionConnection& connection, Time time);
std::uint32_t serverNow(const GtkSelectionConnection& connection);

// Whether the server's sequence number `sequence` comes before `since` (they wrap around).
inline bool sequenceBefore(std::uint32_t sequence, std::uint32_t since) {
    return static_cast<std::int32_t>(sequence - since) < 0;
}

// A main-loop timer at default priority.
guint startSelectionTimer(std::uint64_t waitNs, GSourceFunc fired, gpointer data);
void stopSelectionTimer(guint& timer);

}  // namespace kelvo::standin
