// The windows that ask the clipboard's owner for its text: each one's budget of requests, the watch
// of its going, and its going.
//
// No request can hold the loop, nor memory, past a bound: each requestor window has a budget of
// requests (one that asks faster, broken or hostile, has the requests past it refused, as many
// again, and those past them dropped where they are read). Every request is answered unless its
// window went: the server gives the number of a window that went to the next program's, so each
// requestor window is watched from its first request on, while anything of it is kept, and its
// requests are dropped once it went; a window given its number starts with a whole budget. The
// display server does not say which program sent a request: a program can name another program's
// window in its requests (spending that window's budget), and a program that makes windows to ask
// from has a budget for each. A request that names a window the owner watches for itself (the
// root, its own) is refused, and changes nothing of what the owner watches.

#include <algorithm>

#include "platform/standin/gtk/selection_owner_state.hpp"
#include "platform/standin/standin.hpp"

namespace kelvo::standin {

namespace {

// Each requestor window's budget: the requests answered in a burst, and each second after that.
// Readers ask a few targets each, keepers several for each copy (a held Ctrl+C copies 30 times a
// second); a window that asks faster has the rest refused, as many again, and past those dropped
// (each answer, a refusal too, is work for the display server, which every program waits on).
constexpr std::int64_t kRequestBurst = 256;
constexpr std::int64_t kRequestsPerSecond = 256;
constexpr std::int64_t kRequestSpacingUs = 1'000'000 / kRequestsPerSecond;
// Requestor windows kept at once: past that, those nothing is kept of are forgotten, and where none
// is, a request of another window is dropped. (Each held request keeps its window: far more are
// held at most.)
constexpr std::size_t kMostRequestors = 8192;
// How often the requestors nothing is kept of are forgotten, their windows no longer watched; and
// where as many are kept as can be, at most this often as requests of other windows come.
constexpr std::int64_t kSweepUs = 1'000'000;
constexpr std::int64_t kForgetSpacingUs = 100'000;
// How long the windows made on the root window are watched after the last take or request: far
// longer than a clipboard keeper takes to ask after a copy, or a reader between its requests.
constexpr std::int64_t kRootQuietUs = 10'000'000;
// How long before the owner's connection fell behind a window that asked (or took a piece of an
// answer) is counted as one that may wait for an answer that went with it (see
// watchRequestorsAgain): longer than a keeper waits between its questions, or a reader between the
// steps of a read. Such a window is kept (and watched) that long after, but where so many are kept
// that a new one would be dropped.
constexpr std::int64_t kRecentUs = 5'000'000;

// Whether the window asked, or took a piece of an answer, a moment before the connection was last
// caught up.
bool askedLately(const GtkSelectionOwner& owner, const GtkRequestor& requestor) {
    return !requestor.own && requestor.lastActive != 0 && requestor.lastActive >= owner.lastDrained - kRecentUs;
}

bool ownWindow(const GtkSelectionOwner& owner, std::uint32_t window) {
    return (window & ~owner.wire.idMask) == owner.wire.idBase;
}

// Watches the goings of the windows made on the root window, or no longer.
void watchRoot(GtkSelectionOwner& owner, bool watched) {
    if (owner.rootWatched == watched) return;
    owner.rootWatched = watched;
    selectWindowEvents(owner.wire, owner.wire.root, watched ? x11::kSubstructureNotifyMask : 0);
}

void forget(GtkSelectionOwner& owner) {
    owner.lastWindow = 0;
    owner.lastRequestor = nullptr;
}

}  // namespace

bool othersWindow(const GtkSelectionOwner& owner, std::uint32_t window) {
    return window != 0 && window != owner.wire.root && !ownWindow(owner, window);
}

void noteAsked(GtkSelectionOwner& owner, std::int64_t now) {
    owner.lastAsked = now;
    watchRoot(owner, true);
    if (owner.nextSweep == 0) owner.nextSweep = now + kSweepUs;
}

void sweepRequestors(GtkSelectionOwner& owner, std::int64_t now) {
    if (owner.nextSweep == 0 || now < owner.nextSweep) return;
    forgetRequestors(owner, now);
    if (now - owner.lastAsked >= kRootQuietUs) watchRoot(owner, false);
    owner.nextSweep = !owner.requestors.empty() || owner.rootWatched ? now + kSweepUs : 0;
}

GtkAdmission admitRequest(GtkSelectionOwner& owner, std::uint32_t requestor, std::uint32_t target, std::int64_t now) {
    noteAsked(owner, now);
    GtkRequestor* budget = requestor == owner.lastWindow ? owner.lastRequestor : nullptr;
    if (budget == nullptr) {
        auto kept = owner.requestors.find(requestor);
        if (kept == owner.requestors.end()) {
            if (owner.requestors.size() >= kMostRequestors && now >= owner.nextForget) {
                // (Not for each request while so many are kept: each looks at every one.)
                forgetRequestors(owner, now, true);
                owner.nextForget = now + kForgetSpacingUs;
            }
            if (owner.requestors.size() >= kMostRequestors) return GtkAdmission::dropped;
            GtkRequestor fresh;
            fresh.own = !othersWindow(owner, requestor);
            // Its going is watched from now on; had it gone already, the request that watches it fails.
            fresh.settled = fresh.own;
            if (!fresh.own) {
                fresh.mask = x11::kStructureNotifyMask;
                fresh.watchedFrom = selectWindowEvents(owner.wire, requestor, fresh.mask);
            }
            // (Adding may move the others: the one looked up last is looked up again.)
            forget(owner);
            kept = owner.requestors.emplace(requestor, fresh).first;
        }
        budget = &kept->second;
        owner.lastWindow = requestor;
        owner.lastRequestor = budget;
    }
    budget->lastRequest = now;
    budget->lastActive = now;
    budget->lastTarget = target;
    // Each share is whole again once the requests it took are spaced out to now.
    const auto take = [&](std::int64_t& whole) {
        whole = std::max(whole, now);
        if (whole - now >= kRequestBurst * kRequestSpacingUs) return false;
        whole += kRequestSpacingUs;
        return true;
    };
    if (!take(budget->whole)) {
        budget->exceeded = true;
        return take(budget->refusals) ? GtkAdmission::refused : GtkAdmission::dropped;
    }
    return GtkAdmission::handled;
}

void ownerNoteGone(GtkSelectionOwner& owner, std::uint32_t window) {
    // A window given its number later is another, with a budget of its own.
    if (owner.requestors.erase(window) != 0) forget(owner);
    owner.lostTo.erase(window);
    // Nobody is there to take the answers to its requests, nor the pieces of an answer; a window
    // given its number later must not get them.
    dropHeldEventsOf(owner, window);
    forgetWindow(owner, window);
}

void ownerNoteError(GtkSelectionOwner& owner, std::uint32_t window, std::uint32_t sequence) {
    // The window had gone before the request that was to watch it came: its requests are of a
    // window that is no more (or of one given its number after it, which asked after the error).
    const auto kept = owner.requestors.find(window);
    if (kept != owner.requestors.end() && !kept->second.settled && kept->second.watchedFrom == sequence) {
        ownerNoteGone(owner, window);
    }
}

void ownerNoteSettled(GtkSelectionOwner& owner, std::uint32_t asked) {
    for (auto& [window, requestor] : owner.requestors) {
        if (!requestor.settled && static_cast<std::int32_t>(requestor.watchedFrom - asked) < 0) {
            requestor.settled = true;
        }
    }
}

void noteTookPiece(GtkSelectionOwner& owner, std::uint32_t requestor, std::int64_t now) {
    const auto kept = owner.requestors.find(requestor);
    if (kept != owner.requestors.end()) kept->second.lastActive = now;
}

bool askedPastBudget(const GtkSelectionOwner& owner, std::uint32_t requestor) {
    const auto kept = owner.requestors.find(requestor);
    return kept != owner.requestors.end() && kept->second.exceeded;
}

void watchProperties(GtkSelectionOwner& owner, std::uint32_t requestor, bool watched) {
    const auto kept = owner.requestors.find(requestor);
    if (kept == owner.requestors.end() || kept->second.own) return;
    const std::uint32_t mask = x11::kStructureNotifyMask | (watched ? x11::kPropertyChangeMask : 0);
    if (kept->second.mask == mask) return;
    kept->second.mask = mask;
    selectWindowEvents(owner.wire, requestor, mask);
}

bool keptRequestor(const GtkSelectionOwner& owner, std::uint32_t window) { return owner.requestors.contains(window); }

void forgetRequestors(GtkSelectionOwner& owner, std::int64_t now, bool crowded) {
    // Whether anything is kept of the window: requests held or waiting, an answer in pieces, its
    // having waited out a pending text, or a budget not whole again; and, unless so many are kept,
    // its having asked a moment before the connection was last caught up.
    const auto kept = [&](std::uint32_t window, const GtkRequestor& requestor) {
        return requestor.whole > now || requestor.refusals > now || owner.heldRequests.contains(window) ||
               transfersTo(owner, window) > 0 || waitedOut(owner, window) || waitingOf(owner, window) ||
               (!crowded && askedLately(owner, requestor));
    };
    forget(owner);
    std::erase_if(owner.requestors, [&](const auto& entry) {
        const auto& [window, requestor] = entry;
        if (kept(window, requestor)) return false;
        if (requestor.mask != 0) selectWindowEvents(owner.wire, window, 0);
        return true;
    });
}

void watchRequestorsAgain(GtkSelectionOwner& owner, std::int64_t now) {
    std::erase_if(owner.requestors, [](const auto& entry) { return !entry.second.own && entry.second.exceeded; });
    // The answers in pieces of the windows forgotten end; the others resume.
    std::erase_if(owner.transfers,
                  [&](const GtkTextTransfer& transfer) { return !owner.requestors.contains(transfer.requestor); });
    for (GtkTextTransfer& transfer : owner.transfers) {
        transfer.resuming = true;
        transfer.checking = 0;
        transfer.until = now + static_cast<std::int64_t>(kClipboardAnswerWaitNs / 1000);
    }
    for (auto& [window, requestor] : owner.requestors) {
        if (requestor.own) continue;
        requestor.settled = false;
        requestor.mask = x11::kStructureNotifyMask | (transfersTo(owner, window) > 0 ? x11::kPropertyChangeMask : 0);
        requestor.watchedFrom = selectWindowEvents(owner.wire, window, requestor.mask);
    }
    forget(owner);
    // (The deletions of pieces held are looked at again once the handover ended.)
    dropHeldWhere(owner, [&](const GtkHeldEvent& held) {
        return held.code == x11::kPropertyNotify ||
               (held.code == x11::kSelectionRequest && !owner.requestors.contains(held.request.requestor));
    });
    std::erase_if(owner.waiting, [&](const GtkWaitingRequest& waiting) {
        return !owner.requestors.contains(waiting.request.requestor);
    });
    if (owner.transfers.empty()) g_main_context_wakeup(nullptr);
    // A window that asked a moment before may wait for an answer that went with the old connection.
    for (const auto& [window, requestor] : owner.requestors) {
        if (!askedLately(owner, requestor) || owner.heldRequests.contains(window) || transfersTo(owner, window) > 0 ||
            waitingOf(owner, window)) {
            continue;
        }
        GtkHeldEvent refusal;
        refusal.code = x11::kSelectionRequest;
        refusal.refused = true;
        refusal.lost = true;
        refusal.request = {window, owner.atoms.clipboard, requestor.lastTarget, 0, 0};
        if (holdEvent(owner, refusal)) owner.lostTo.insert(window);
    }
    if (owner.rootWatched) selectWindowEvents(owner.wire, owner.wire.root, x11::kSubstructureNotifyMask);
}

}  // namespace kelvo::standin
