#pragma once

// Private to the clipboard's X connection and its users (selection_connection.cpp,
// selection_reader.cpp, selection_owner*.cpp): the reads' records, which hold Xlib's types.
// Included after every other header: Xlib's macros (None, Status, ...) would replace the stand-in's
// names.

#include <glib.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/standin/gtk/selection_connection.hpp"
#include "platform/standin/gtk/selection_owner_state.hpp"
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

struct GtkSelectionConnection {
    Display* display = nullptr;
    xcb_connection_t* xcb = nullptr;  // the same connection, whose events XCB queues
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
    Atom stamp = None;     // the owner's: see GtkOwnerAtoms
    Atom handover = None;  // the owner's too
    // The reads.
    std::map<std::uint64_t, std::unique_ptr<GtkSelectionRead>> reads;
    std::uint64_t nextRead = 1;
    std::vector<std::unique_ptr<GtkSelectionDrain>> drains;  // the oldest first
    // The owner of this process's text, on a connection of its own, made by the first offer.
    std::unique_ptr<GtkSelectionOwner> owner;
    // The events taken from XCB and not handled yet, the oldest first.
    std::deque<XEvent> held;
    // The source's turns: resting lets the loop's other sources run before the next; `busyTurns`
    // counts the turns in a row that ended with work left.
    bool resting = false;
    guint resumeIdle = 0;   // ends the rest once the loop's other sources had their turn
    guint resumeTimer = 0;  // or once the rest's bound passed
    int busyTurns = 0;
};

// Opens the connection to GDK's display unless it is open; false when it cannot be.
bool connectSelection(GtkState& state);
GtkSelectionConnection& selectionConnection(GtkState& state);

// The reads' share of the source's events: whether a read wants one (an event nobody wants is
// dropped unhandled), handling one, and cutting every read off at once (a client floods the
// connection).
bool readWants(const GtkSelectionConnection& connection, const XEvent& event);
void handleReadEvent(GtkSelectionConnection& connection, const XEvent& event);
void cutOffReads(GtkSelectionConnection& connection);
// Whether a read has, or had and still drains, this window.
bool readsWindow(const GtkSelectionConnection& connection, Window window);
// For the end. Every read ends as cancelled (drained where the owner may still send); every drain
// ends, its window going.
void endReads(GtkSelectionConnection& connection);
void endDrains(GtkSelectionConnection& connection);

// A main-loop timer at default priority.
guint startSelectionTimer(std::uint64_t waitNs, GSourceFunc fired, gpointer data);
void stopSelectionTimer(guint& timer);

}  // namespace kelvo::standin
