// This process's plain text on the CLIPBOARD selection, offered from a window of an X connection
// of the owner's own (selection_owner_connection.cpp) and served from the main loop, as the
// inter-client conventions ask of an owner: TARGETS and TIMESTAMP are answered at once; the text
// targets (UTF8_STRING and text/plain;charset=utf-8 with every byte, STRING as Latin-1,
// COMPOUND_TEXT where the text has an exact compound form, TEXT as the first of those that fits)
// once the text is there, whole, or in pieces (INCR) when it is long, each piece sent once the
// requestor deleted the one before; everything else (MULTIPLE among them) is refused.
//
// A text taken before it is there (pending) keeps the programs that ask for it meanwhile in a list,
// none of them waiting inside any call: each is answered when the text comes, or refused when the
// text ends without coming (given up, replaced, taken away by another program, the page that took
// it gone, or its own bound passed), when it waited kClipboardClaimWaitNs, or at the end of the
// process. A take names the display server's time it is made at (the user's key, or the server's
// time now); the server orders it among every program's takes by that time, and a give-up names
// the same time, which the server ignores once anybody took the clipboard later.
//
// The requests waiting and the answers in pieces of one window, of one program and of all of them
// are bounded; each window's budget of requests, and the watch of its going, are the requestors'
// (selection_owner_requestors.cpp). A request that another program sent as an event (which the
// server never makes of a request) names a window that did not ask, and is dropped as it is read.

#include "platform/standin/gtk/selection_owner.hpp"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/standin/gtk/gtk_state.hpp"
#include "platform/standin/gtk/selection_owner_state.hpp"

// After the stand-in's names, which Xlib's macros (None, Status, ...) would otherwise replace.
#include "platform/standin/gtk/selection_x11.hpp"

namespace kelvo::standin {

namespace {

// The size of each piece of a long answer, and the longest answer sent whole: as many bytes as
// programs that serve the clipboard commonly send in one property, or fewer where the display
// server takes no request that long (one without big requests takes 256 KiB).
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
// Requests waiting at once, for a pending text or for a form being made, and of them from one
// requestor window; the next is refused.
constexpr std::size_t kMostWaiting = 64;
constexpr std::size_t kMostWaitingOfRequestor = 4;
// Answers going in pieces at once, and of them to one requestor window: a request for a long answer
// past its window's share is refused. Past them all, the oldest transfer of the program that holds
// the most is ended to make room, where that program holds more than kFairTransfers; otherwise the
// request is refused.
constexpr std::size_t kMostTransfers = 64;
constexpr std::size_t kMostTransfersOfRequestor = 4;
constexpr std::size_t kFairTransfers = kMostTransfers / 8;

// Whether server time `time` comes before `since` (the times wrap around after 49 days).
bool before(std::uint32_t time, std::uint32_t since) { return static_cast<std::int32_t>(time - since) < 0; }

std::size_t pieceBytes(const GtkSelectionOwner& owner) {
    return std::min(kPieceBytes, longestPropertyBytes(owner.wire));
}

// The part of a window's number the server gave the connection that made it.
std::uint32_t programOf(const GtkSelectionOwner& owner, std::uint32_t window) { return window & ~owner.wire.idMask; }

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void setProperty(GtkSelectionOwner& owner, std::uint32_t window, std::uint32_t property, std::uint32_t type,
                 std::uint8_t format, std::span<const std::uint8_t> bytes) {
    changeProperty(owner.wire, x11::kReplace, window, property, type, format, bytes);
}

// The display server's time now: that of a change of a property of the owner's window. Waits for
// the server, and for no other program; the events that come before are taken in for the loop.
std::uint32_t serverTime(GtkSelectionOwner& owner, OwnerHold& hold) {
    owner.stampTime.reset();
    owner.stampWanted = true;
    changeStamp(owner);
    const bool told = awaitServer(owner, hold, [&] { return owner.stampTime.has_value(); });
    owner.stampWanted = false;
    return told ? *owner.stampTime : 0;
}

bool holds(GtkSelectionOwner& owner, OwnerHold& hold) {
    owner.ownerAnswer.reset();
    owner.ownerAsked = getSelectionOwner(owner.wire, owner.atoms.clipboard);
    if (!awaitServer(owner, hold, [&] { return owner.ownerAnswer.has_value(); })) return false;
    return *owner.ownerAnswer == owner.window;
}

void notify(GtkSelectionOwner& owner, const GtkTextRequest& request, std::uint32_t property) {
    // An event sent is 32 bytes, the notice's own 24 and zeros after them.
    std::uint8_t event[32] = {};
    event[0] = x11::kSelectionNotify;
    const std::uint32_t fields[] = {request.time, request.requestor, request.selection, request.target, property};
    std::memcpy(event + 4, fields, sizeof fields);
    sendEventTo(owner.wire, request.requestor, event);
}

void refuse(GtkSelectionOwner& owner, const GtkTextRequest& request) { notify(owner, request, 0); }

bool isTextTarget(const GtkSelectionOwner& owner, std::uint32_t target) {
    const GtkOwnerAtoms& atoms = owner.atoms;
    return target == atoms.utf8 || target == atoms.plainUtf8 || target == x11::kAtomString || target == atoms.text ||
           target == atoms.compoundText;
}

GtkTextTransfer* transferTo(GtkSelectionOwner& owner, std::uint32_t requestor, std::uint32_t property) {
    for (GtkTextTransfer& transfer : owner.transfers) {
        if (transfer.requestor == requestor && transfer.property == property) return &transfer;
    }
    return nullptr;
}

bool transfersTo(const GtkSelectionOwner& owner, std::uint32_t requestor, std::uint32_t property) {
    return std::any_of(owner.transfers.begin(), owner.transfers.end(), [&](const GtkTextTransfer& transfer) {
        return transfer.requestor == requestor && transfer.property == property;
    });
}

std::int64_t answerWaitUs() { return static_cast<std::int64_t>(kClipboardAnswerWaitNs / 1000); }

// The transfer goes; the requestor's window is no longer watched for it.
void endTransfer(GtkSelectionOwner& owner, const GtkTextTransfer* transfer) {
    const std::uint32_t requestor = transfer->requestor;
    std::erase_if(owner.transfers, [&](const GtkTextTransfer& kept) { return &kept == transfer; });
    if (transfersTo(owner, requestor) == 0) watchProperties(owner, requestor, false);
    // The end may wait for the last on the main loop.
    if (owner.transfers.empty()) g_main_context_wakeup(nullptr);
}

// The requestor deleted the last piece (or the INCR property): the next goes, the empty one last.
void sendPiece(GtkSelectionOwner& owner, GtkTextTransfer& transfer) {
    const std::size_t length = std::min(pieceBytes(owner), transfer.bytes->size() - transfer.sent);
    setProperty(owner, transfer.requestor, transfer.property, transfer.type, 8,
                bytesOf(std::string_view(*transfer.bytes).substr(transfer.sent, length)));
    owner.turnBytes += length;
    transfer.sent += length;
    transfer.resuming = false;
    transfer.checking = 0;
    noteTookPiece(owner, transfer.requestor, g_get_monotonic_time());
    if (length == 0) {
        endTransfer(owner, &transfer);
        return;
    }
    transfer.until = g_get_monotonic_time() + answerWaitUs();
}

// Whether another transfer can begin: one of a program that holds more than its share goes for it
// where there are as many as there can be.
bool roomForTransfer(GtkSelectionOwner& owner) {
    if (owner.transfers.size() < kMostTransfers) return true;
    std::unordered_map<std::uint32_t, std::size_t> ofProgram;
    std::uint32_t most = 0;
    for (const GtkTextTransfer& transfer : owner.transfers) {
        const std::uint32_t program = programOf(owner, transfer.requestor);
        if (++ofProgram[program] > ofProgram[most]) most = program;
    }
    if (ofProgram[most] <= kFairTransfers) return false;
    // The oldest of its transfers: they are kept in the order they began.
    const auto oldest = std::find_if(owner.transfers.begin(), owner.transfers.end(), [&](const auto& transfer) {
        return programOf(owner, transfer.requestor) == most;
    });
    endTransfer(owner, &*oldest);
    return true;
}

// Answers with the text in the form `target` asks for, which is made.
void answerText(GtkSelectionOwner& owner, const GtkOfferedText& text, const GtkTextRequest& request,
                std::uint32_t property) {
    const GtkTextAnswer answer = answerFor(owner, text, request.target);
    if (!answer.bytes) {
        refuse(owner, request);
        return;
    }
    // The requestor asks again into the same property: what it asked before is done with.
    if (const GtkTextTransfer* before = transferTo(owner, request.requestor, property)) endTransfer(owner, before);
    if (answer.bytes->size() <= pieceBytes(owner)) {
        setProperty(owner, request.requestor, property, answer.type, 8, bytesOf(*answer.bytes));
        owner.turnBytes += answer.bytes->size();
        notify(owner, request, property);
        return;
    }
    if (transfersTo(owner, request.requestor) >= kMostTransfersOfRequestor || !roomForTransfer(owner)) {
        refuse(owner, request);
        return;
    }
    watchProperties(owner, request.requestor, true);
    const auto size = static_cast<std::uint32_t>(answer.bytes->size());  // the least the text holds
    setProperty(owner, request.requestor, property, owner.atoms.incr, 32,
                std::span(reinterpret_cast<const std::uint8_t*>(&size), 4));
    notify(owner, request, property);
    owner.transfers.push_back(
        {request.requestor, property, answer.type, answer.bytes, 0, g_get_monotonic_time() + answerWaitUs()});
}

void answerAtOnce(GtkSelectionOwner& owner, const GtkTextRequest& request, std::uint32_t property, std::uint32_t type,
                  std::span<const std::uint32_t> items) {
    setProperty(owner, request.requestor, property, type, 32,
                std::span(reinterpret_cast<const std::uint8_t*>(items.data()), items.size_bytes()));
    notify(owner, request, property);
}

// A reader waits for a pending text kClipboardClaimWaitNs from its first request, whatever it asks
// after that one was refused; for a form of a text that is there, until it is made (a part each
// turn of the main loop: longer on a slower or busier machine, never for ever).
void wait(GtkSelectionOwner& owner, const GtkTextRequest& request, std::uint32_t property) {
    const auto ofRequestor = std::count_if(owner.waiting.begin(), owner.waiting.end(), [&](const auto& waiting) {
        return waiting.request.requestor == request.requestor;
    });
    const bool waitedBefore = owner.offered->pending && waitedOut(owner, request.requestor);
    if (owner.waiting.size() >= kMostWaiting || static_cast<std::size_t>(ofRequestor) >= kMostWaitingOfRequestor ||
        waitedBefore) {
        refuse(owner, request);
        return;
    }
    const std::int64_t until =
        owner.offered->pending ? g_get_monotonic_time() + static_cast<std::int64_t>(kClipboardClaimWaitNs / 1000) : 0;
    owner.waiting.push_back({request, property, until});
}

// Requests that waited as long as they may are refused (once it is known that their windows are
// still there). A requestor that waited out a pending text has what it asks next refused at once;
// its going ends that.
void endWaitsOver(GtkSelectionOwner& owner, std::int64_t now) {
    std::vector<GtkTextRequest> over;
    std::erase_if(owner.waiting, [&](const GtkWaitingRequest& waiting) {
        if (waiting.until == 0 || waiting.until > now) return false;
        over.push_back(waiting.request);
        return true;
    });
    holdRequestsAgain(owner, over, true);
    if (!owner.offered || !owner.offered->pending) return;
    std::vector<std::uint32_t>& waitedOutWindows = owner.offered->waitedOut;
    for (const GtkTextRequest& request : over) {
        if (waitedOut(owner, request.requestor)) continue;
        if (waitedOutWindows.size() >= kMostWaiting) waitedOutWindows.erase(waitedOutWindows.begin());
        waitedOutWindows.push_back(request.requestor);
    }
}

gboolean makeNextPart(gpointer data);

// The forms waiting requests ask for are made on the main loop, a part each turn.
void makeForms(GtkSelectionOwner& owner) {
    GtkOfferedText& text = *owner.offered;
    if (text.maker == 0) text.maker = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, makeNextPart, &owner, nullptr);
}

void stopMaking(GtkOfferedText& text) {
    if (text.maker != 0) g_source_remove(std::exchange(text.maker, 0));
}

// Every waiting request whose answer can go is answered with the text that came, the oldest first,
// or, with `text` null, refused; those that wait for a form being made wait on. They are answered
// in the thread's turn, once it is known which of their windows are still there.
void answerWaiting(GtkSelectionOwner& owner, GtkOfferedText* text, bool compound) {
    std::vector<GtkTextRequest> answered;
    std::erase_if(owner.waiting, [&](GtkWaitingRequest& waiting) {
        if (text != nullptr && !formsReadyFor(owner, *text, waiting.request.target, compound)) {
            // The text came: only its form is waited for now.
            waiting.until = 0;
            return false;
        }
        answered.push_back(waiting.request);
        return true;
    });
    holdRequestsAgain(owner, answered, text == nullptr);
    if (!owner.waiting.empty() && owner.offered) makeForms(owner);
}

gboolean makeNextPart(gpointer data) {
    auto& owner = *static_cast<GtkSelectionOwner*>(data);
    OwnerHold hold(owner);
    // (The thread may have ended the offer, and with it this, meanwhile.)
    if (!owner.offered || owner.offered->maker == 0) return G_SOURCE_REMOVE;
    GtkOfferedText& text = *owner.offered;
    // The form the oldest request waits for.
    GtkTextForm* form = nullptr;
    for (auto waiting = owner.waiting.begin(); form == nullptr && waiting != owner.waiting.end(); ++waiting) {
        form = formToMake(owner, text, waiting->request.target);
    }
    if (form == nullptr) {
        text.maker = 0;
        return G_SOURCE_REMOVE;
    }
    makeFormPart(owner, text, *form);
    if (!form->made) return G_SOURCE_CONTINUE;
    text.maker = 0;
    answerWaiting(owner, &text, true);
    return G_SOURCE_REMOVE;
}

// A program asked for the clipboard's content in a form (SelectionRequest).
void requested(GtkSelectionOwner& owner, const GtkTextRequest& request, bool compound) {
    GtkOfferedText* text = owner.offered.get();
    // Obsolete requestors name no property: the target's name serves.
    const std::uint32_t property = request.property == 0 ? request.target : request.property;
    if (!othersWindow(owner, request.requestor) || text == nullptr || request.selection != owner.atoms.clipboard ||
        (request.time != 0 && before(request.time, text->taken))) {
        refuse(owner, request);
    } else if (request.target == owner.atoms.targets) {
        const GtkOwnerAtoms& atoms = owner.atoms;
        const std::uint32_t targets[] = {atoms.targets, atoms.timestamp,  atoms.utf8,        atoms.plainUtf8,
                                         atoms.text,    x11::kAtomString, atoms.compoundText};
        answerAtOnce(owner, request, property, x11::kAtomAtom, targets);
    } else if (request.target == owner.atoms.timestamp) {
        const std::uint32_t taken[] = {text->taken};
        answerAtOnce(owner, request, property, x11::kAtomInteger, taken);
    } else if (!isTextTarget(owner, request.target)) {
        refuse(owner, request);
    } else if (text->pending || !formsReadyFor(owner, *text, request.target, compound)) {
        wait(owner, request, property);
        if (!text->pending && !owner.waiting.empty()) makeForms(owner);
    } else {
        answerText(owner, *text, request, property);
    }
}

// The offer goes: given up on the clipboard with `release` (at the time it was taken, which the
// server ignores where anybody took the clipboard since), its waiting requests refused, unless a
// newer offer of this window's takes them (`replaced`).
void endOffer(GtkSelectionOwner& owner, bool release, bool replaced = false) {
    std::unique_ptr<GtkOfferedText> text = std::move(owner.offered);
    if (!text) return;
    stopMaking(*text);
    if (release) setSelectionOwner(owner.wire, 0, owner.atoms.clipboard, text->taken);
    if (!replaced) answerWaiting(owner, nullptr, false);
}

// A pending text whose bound passed is given up (its readers refused, the clipboard nobody's), and
// noted: should its text come after all, it takes the clipboard again at the time of its take,
// which the server refuses where anybody copied since (gtkFillText).
void claimBoundOver(GtkSelectionOwner& owner) {
    owner.lapsed = owner.offered->serial;
    owner.lapsedTaken = owner.offered->taken;
    owner.lapsedPage = owner.offered->page;
    endOffer(owner, true);
}

// The owner of the state's connection, where it is open.
GtkSelectionOwner* ownerOf(GtkState& state) { return state.selection ? state.selection->owner.get() : nullptr; }

// The pending text `serial`, while it is offered.
GtkOfferedText* pendingText(GtkSelectionOwner& owner, std::uint64_t serial) {
    GtkOfferedText* text = owner.offered.get();
    return text != nullptr && text->pending && text->serial == serial ? text : nullptr;
}

// Takes the clipboard at `at` for the text (pending where there is none yet), in place of the offer
// before; false where the server refused the take.
bool offer(GtkSelectionOwner& owner, OwnerHold& hold, std::uint64_t serial, std::optional<std::string_view> text,
           std::uint32_t at, std::uint64_t page) {
    // Watched before the take: every request for the text comes after it.
    noteAsked(owner, g_get_monotonic_time());
    setSelectionOwner(owner.wire, owner.window, owner.atoms.clipboard, at);
    owner.takingAt = at;
    const bool held = holds(owner, hold);
    owner.takingAt.reset();
    if (!held) return false;
    // Where the clipboard held this window's offer taken later than `at`, the server kept that
    // take's time.
    std::uint32_t taken = at;
    if (owner.offered && before(at, owner.offered->taken)) taken = owner.offered->taken;
    // The requests that wait for the text this one replaces asked this window for the clipboard's
    // text, which this one is now (a keeper asks after every copy of a held Ctrl+C, as the next
    // takes the clipboard before its text came): they wait for it, keeping their wait's bound, and
    // those made before its take are refused once it came.
    endOffer(owner, false, true);
    owner.lapsed = 0;
    auto offered = std::make_unique<GtkOfferedText>();
    offered->serial = serial;
    offered->taken = taken;
    offered->page = page;
    offered->pending = !text.has_value();
    if (text) offered->utf8 = std::make_shared<const std::string>(*text);
    if (offered->pending) {
        offered->boundAt = g_get_monotonic_time() + static_cast<std::int64_t>(kClipboardClaimBoundNs / 1000);
        // Those that waited for a form of the text before wait for this one's text as long as any.
        for (GtkWaitingRequest& waiting : owner.waiting) {
            if (waiting.until == 0) {
                waiting.until = g_get_monotonic_time() + static_cast<std::int64_t>(kClipboardClaimWaitNs / 1000);
            }
        }
    }
    owner.offered = std::move(offered);
    if (!owner.offered->pending && !owner.waiting.empty()) answerWaiting(owner, owner.offered.get(), !hold.serving());
    return true;
}

// The text of the pending text `serial` given up for its bound, which no other offer followed:
// offered again where the clipboard can still be taken at the time of its take.
bool fillLapsed(GtkSelectionOwner& owner, OwnerHold& hold, std::uint64_t serial, std::string_view bytes) {
    if (serial == 0 || owner.lapsed != serial || owner.offered) return false;
    owner.lapsed = 0;
    return offer(owner, hold, serial, bytes, owner.lapsedTaken, owner.lapsedPage);
}

}  // namespace

std::uint32_t changeStamp(GtkSelectionOwner& owner) {
    return changeProperty(owner.wire, x11::kAppend, owner.window, owner.atoms.stamp, x11::kAtomString, 8, {});
}

bool ownerHoldsClipboard(GtkSelectionOwner& owner, OwnerHold& hold) { return holds(owner, hold); }

void endOfferTaken(GtkSelectionOwner& owner) { endOffer(owner, false); }

GtkSelectionOwner* openOwner(GtkState& state) {
    if (!connectSelection(state)) return nullptr;
    GtkSelectionConnection& shared = *state.selection;
    if (shared.owner) return shared.owner.get();
    auto owner = std::make_unique<GtkSelectionOwner>();
    owner->displayName = DisplayString(shared.display);
    if (!openWire(owner->wire, owner->displayName.c_str())) return nullptr;
    owner->shared = &shared;
    owner->atoms = {static_cast<std::uint32_t>(shared.clipboard), static_cast<std::uint32_t>(shared.targets),
                    static_cast<std::uint32_t>(shared.incr),      static_cast<std::uint32_t>(shared.utf8),
                    static_cast<std::uint32_t>(shared.plainUtf8), static_cast<std::uint32_t>(shared.compoundText),
                    static_cast<std::uint32_t>(shared.text),      static_cast<std::uint32_t>(shared.timestamp),
                    static_cast<std::uint32_t>(shared.stamp),     static_cast<std::uint32_t>(shared.handover)};
    owner->window = newWireId(owner->wire);
    createInputWindow(owner->wire, owner->window, x11::kPropertyChangeMask);
    if (!startOwnerThread(*owner)) {
        closeWire(owner->wire);
        return nullptr;
    }
    shared.owner = std::move(owner);
    return shared.owner.get();
}

void closeOwner(std::unique_ptr<GtkSelectionOwner>& owner) {
    if (!owner) return;
    {
        OwnerHold hold(*owner);
        endOffers(*owner, hold);
        endTextTransfers(*owner);
        owner->waiting.clear();
    }
    // The thread sends what was asked before it ends.
    stopOwnerThread(*owner);
    closeWire(owner->wire);
    if (owner->spare.xcb != nullptr) closeWire(owner->spare);
    for (GtkSelectionOwner::Retiring& retiring : owner->retiring) closeWire(retiring.wire);
    owner.reset();
}

bool ownerWants(const GtkSelectionOwner& owner, const GtkHeldEvent& event) {
    switch (event.code) {
        case x11::kSelectionRequest:
            // (A request is held only while its window is kept.)
            return keptRequestor(owner, event.request.requestor);
        case x11::kSelectionClear:
            return true;
        case x11::kPropertyNotify:
            if (event.request.requestor == owner.window) return event.request.property == owner.atoms.stamp;
            return event.state == x11::kPropertyDelete &&
                   transfersTo(owner, event.request.requestor, event.request.property);
        default:
            return false;
    }
}

void handleOwnerEvent(GtkSelectionOwner& owner, const GtkHeldEvent& event, OwnerHold& hold) {
    if (event.code == x11::kSelectionRequest) {
        requested(owner, event.request, !hold.serving());
    } else if (event.code == x11::kSelectionClear) {
        // The notice may be of a take older than this offer's own.
        if (event.request.selection == owner.atoms.clipboard && owner.offered && !holds(owner, hold)) {
            endOffer(owner, false);
        }
    } else if (event.code == x11::kPropertyNotify && event.request.requestor == owner.window) {
        owner.marking = false;
        // The end may wait for it on the main loop.
        g_main_context_wakeup(nullptr);
    } else if (event.code == x11::kPropertyNotify && event.state == x11::kPropertyDelete) {
        if (GtkTextTransfer* transfer = transferTo(owner, event.request.requestor, event.request.property)) {
            sendPiece(owner, *transfer);
        }
    }
}

void refuseRequest(GtkSelectionOwner& owner, const GtkTextRequest& request) { refuse(owner, request); }

void forgetWindow(GtkSelectionOwner& owner, std::uint32_t window) {
    if (owner.offered) std::erase(owner.offered->waitedOut, window);
    std::erase_if(owner.waiting, [&](const GtkWaitingRequest& waiting) { return waiting.request.requestor == window; });
    std::vector<const GtkTextTransfer*> gone;
    for (const GtkTextTransfer& transfer : owner.transfers) {
        if (transfer.requestor == window) gone.push_back(&transfer);
    }
    // (From the newest: each leaves those before it where they are.)
    for (auto transfer = gone.rbegin(); transfer != gone.rend(); ++transfer) endTransfer(owner, *transfer);
}

std::int64_t endWhatIsDue(GtkSelectionOwner& owner, std::int64_t now) {
    std::vector<const GtkTextTransfer*> over;
    for (const GtkTextTransfer& transfer : owner.transfers) {
        if (transfer.until <= now) over.push_back(&transfer);
    }
    for (auto transfer = over.rbegin(); transfer != over.rend(); ++transfer) endTransfer(owner, *transfer);
    endWaitsOver(owner, now);
    if (owner.offered && owner.offered->pending && owner.offered->boundAt <= now) claimBoundOver(owner);
    // The next.
    std::int64_t next = 0;
    const auto sooner = [&](std::int64_t at) {
        if (at != 0 && (next == 0 || at < next)) next = at;
    };
    for (const GtkTextTransfer& transfer : owner.transfers) sooner(transfer.until);
    for (const GtkWaitingRequest& waiting : owner.waiting) sooner(waiting.until);
    if (owner.offered && owner.offered->pending) sooner(owner.offered->boundAt);
    return next;
}

bool transfersGoOn(const GtkSelectionOwner& owner) { return !owner.transfers.empty(); }

void noteTransferChecked(GtkSelectionOwner& owner, std::uint32_t sequence, std::optional<std::uint32_t> type) {
    const auto checked = std::find_if(owner.transfers.begin(), owner.transfers.end(),
                                      [&](const GtkTextTransfer& transfer) { return transfer.checking == sequence; });
    if (sequence == 0 || checked == owner.transfers.end()) return;
    checked->checking = 0;
    // The property is there (the requestor has yet to take the piece), or the window went.
    if (type != 0) return;
    // The requestor took it. A deletion told since the new connection watched the window came before
    // this answer, and is held, or was handled (no longer checking).
    const bool told = std::any_of(owner.held.begin(), owner.held.end(), [&](const GtkHeldEvent& held) {
        return held.code == x11::kPropertyNotify && held.state == x11::kPropertyDelete &&
               held.request.requestor == checked->requestor && held.request.property == checked->property;
    });
    if (told) return;
    GtkHeldEvent taken;
    taken.code = x11::kPropertyNotify;
    taken.state = x11::kPropertyDelete;
    taken.request.requestor = checked->requestor;
    taken.request.property = checked->property;
    taken.at = g_get_monotonic_time();
    holdEvent(owner, taken);
}

void checkResumingTransfers(GtkSelectionOwner& owner, bool ended) {
    std::vector<const GtkTextTransfer*> unknown;
    for (GtkTextTransfer& transfer : owner.transfers) {
        if (!transfer.resuming) continue;
        if (ended) {
            unknown.push_back(&transfer);
            continue;
        }
        transfer.checking = getPropertyType(owner.wire, transfer.requestor, transfer.property);
        // (0 stands for none: the numbers wrap around.)
        if (transfer.checking == 0)
            transfer.checking = getPropertyType(owner.wire, transfer.requestor, transfer.property);
    }
    for (auto transfer = unknown.rbegin(); transfer != unknown.rend(); ++transfer) endTransfer(owner, *transfer);
}

std::size_t transfersTo(const GtkSelectionOwner& owner, std::uint32_t window) {
    return static_cast<std::size_t>(std::count_if(owner.transfers.begin(), owner.transfers.end(),
                                                  [&](const auto& transfer) { return transfer.requestor == window; }));
}

bool waitingOf(const GtkSelectionOwner& owner, std::uint32_t window) {
    return std::any_of(owner.waiting.begin(), owner.waiting.end(),
                       [&](const auto& waiting) { return waiting.request.requestor == window; });
}

bool waitedOut(const GtkSelectionOwner& owner, std::uint32_t window) {
    const GtkOfferedText* text = owner.offered.get();
    return text != nullptr &&
           std::find(text->waitedOut.begin(), text->waitedOut.end(), window) != text->waitedOut.end();
}

void endTextTransfers(GtkSelectionOwner& owner) {
    while (!owner.transfers.empty()) endTransfer(owner, &owner.transfers.back());
}

void endTransfersPastBudget(GtkSelectionOwner& owner) {
    std::vector<const GtkTextTransfer*> past;
    for (const GtkTextTransfer& transfer : owner.transfers) {
        if (askedPastBudget(owner, transfer.requestor)) past.push_back(&transfer);
    }
    for (auto transfer = past.rbegin(); transfer != past.rend(); ++transfer) endTransfer(owner, *transfer);
}

void endOffers(GtkSelectionOwner& owner, OwnerHold& hold) {
    endOffer(owner, true);
    markOffers(owner, hold);
}

void markOffers(GtkSelectionOwner& owner, OwnerHold& hold) {
    owner.markSent = changeStamp(owner);
    owner.marking = true;
    flushOwner(owner, hold);
}

bool gtkOfferText(GtkState& state, std::uint64_t serial, std::optional<std::string_view> text, std::uint32_t time,
                  std::uint64_t page) {
    GtkSelectionOwner* owner = openOwner(state);
    if (owner == nullptr) return false;
    OwnerHold hold(*owner);
    const bool taken = offer(*owner, hold, serial, text, time != 0 ? time : serverTime(*owner, hold), page);
    flushOwner(*owner, hold);
    return taken;
}

std::uint32_t gtkServerTime(GtkState& state) {
    GtkSelectionOwner* owner = openOwner(state);
    if (owner == nullptr) return 0;
    OwnerHold hold(*owner);
    return serverTime(*owner, hold);
}

std::uint64_t gtkHeldText(GtkState& state) {
    GtkSelectionOwner* owner = ownerOf(state);
    if (owner == nullptr) return 0;
    OwnerHold hold(*owner);
    if (!owner->offered || !holds(*owner, hold)) return 0;
    return owner->offered->serial;
}

bool gtkFillText(GtkState& state, std::uint64_t serial, std::string_view bytes) {
    GtkSelectionOwner* owner = ownerOf(state);
    if (owner == nullptr) return false;
    OwnerHold hold(*owner);
    bool filled = false;
    if (pendingText(*owner, serial) == nullptr) {
        filled = fillLapsed(*owner, hold, serial, bytes);
    } else if (!holds(*owner, hold)) {
        // (The thread may have ended it meanwhile.)
        if (pendingText(*owner, serial) != nullptr) endOffer(*owner, false);
    } else if (GtkOfferedText* text = pendingText(*owner, serial)) {
        // (Still this text: the thread may have ended it while the server was asked.)
        text->boundAt = 0;
        text->utf8 = std::make_shared<const std::string>(bytes);
        text->pending = false;
        answerWaiting(*owner, text, true);
        filled = true;
    }
    flushOwner(*owner, hold);
    return filled;
}

void gtkDropText(GtkState& state, std::uint64_t serial) {
    GtkSelectionOwner* owner = ownerOf(state);
    if (owner == nullptr) return;
    OwnerHold hold(*owner);
    if (owner->lapsed == serial) owner->lapsed = 0;
    if (pendingText(*owner, serial) != nullptr) endOffer(*owner, true);
    flushOwner(*owner, hold);
}

void gtkDropTextOfPage(GtkState& state, std::uint64_t page) {
    GtkSelectionOwner* owner = ownerOf(state);
    if (owner == nullptr || page == 0) return;
    OwnerHold hold(*owner);
    if (owner->lapsedPage == page) owner->lapsed = 0;
    const GtkOfferedText* text = owner->offered.get();
    if (text != nullptr && text->pending && text->page == page) endOffer(*owner, true);
    flushOwner(*owner, hold);
}

bool gtkIsTextOwnerWindow(const GtkState& state, std::uint64_t window) {
    GtkSelectionOwner* owner = state.selection ? state.selection->owner.get() : nullptr;
    if (owner == nullptr || window == 0) return false;
    std::lock_guard<std::mutex> held(owner->lock);
    return window == owner->window ||
           std::find(owner->pastWindows.begin(), owner->pastWindows.end(), window) != owner->pastWindows.end();
}

}  // namespace kelvo::standin
