// The forms of the clipboard owner's text other than UTF-8: Latin-1 (STRING), compound text
// (COMPOUND_TEXT), and TEXT (the first of those that holds the text). A long text's take a while to
// make: each is made a part each turn of the main loop, while the requests for it wait; a short
// text's are made at once (its compound text on the main loop, whose display's converters Xlib
// makes it with).

#include <algorithm>
#include <string>
#include <vector>

#include "platform/standin/gtk/gtk_state.hpp"
#include "platform/standin/gtk/selection_owner_state.hpp"

// After the stand-in's names, which Xlib's macros (None, Status, ...) would otherwise replace.
#include "platform/standin/gtk/selection_x11.hpp"

#include <X11/Xutil.h>

namespace kelvo::standin {

namespace {

// The UTF-8 bytes of a text made into another form in one turn of the loop: Latin-1 takes a few
// nanoseconds a byte, compound text (Xlib's conversion) about 40 for text beyond Latin-1.
constexpr std::size_t kLatin1PartBytes = std::size_t{1} << 20;
constexpr std::size_t kCompoundPartBytes = std::size_t{1} << 17;
// Compound text's initial state, designated again between parts made apart: ASCII on the left
// half, Latin-1's upper half on the right.
constexpr std::string_view kInitialDesignations = "\x1b(B\x1b-A";

// Where a part of `utf8` that begins at `from` and takes at most `most` bytes ends: never inside a
// character.
std::size_t partEnd(std::string_view utf8, std::size_t from, std::size_t most) {
    if (utf8.size() - from <= most) return utf8.size();
    std::size_t end = from + most;
    // A character takes four bytes at most: three that follow its first.
    for (int back = 0; back < 3 && end > from + 1 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80; ++back) {
        --end;
    }
    return end;
}

// Appends the part as Latin-1: each character its byte, "?" for one Latin-1 lacks (and for a byte
// that is no UTF-8), noting in `exact` when there was such.
void appendLatin1(std::string_view utf8, std::string& latin1, bool& exact) {
    latin1.reserve(latin1.size() + utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        // (GLib counts a NUL byte as no character.)
        const gunichar character =
            utf8[at] == '\0' ? 0
                             : g_utf8_get_char_validated(
                                   utf8.data() + at, static_cast<gssize>(std::min<std::size_t>(utf8.size() - at, 6)));
        const bool valid = character < 0x110000;
        if (valid && character <= 0xFF) {
            latin1 += static_cast<char>(character);
        } else {
            latin1 += '?';
            exact = false;
        }
        at += valid ? static_cast<std::size_t>(g_utf8_skip[static_cast<unsigned char>(utf8[at])]) : 1;
    }
}

// Appends the part as compound text, its NULs parting it into strings as the form has it; false
// where Xlib cannot convert every character. Where the part left another state than the initial
// one and `more` follow, the initial one is designated again: each part is made from it.
bool appendCompound(const GtkSelectionOwner& owner, std::string_view utf8, bool more, std::string& compound) {
    std::vector<std::string> strings(1);
    for (const char c : utf8) {
        if (c == '\0') {
            strings.emplace_back();
        } else {
            strings.back() += c;
        }
    }
    std::vector<char*> list;
    for (std::string& string : strings) list.push_back(string.data());
    XTextProperty property{};
    const int status = Xutf8TextListToTextProperty(owner.shared->display, list.data(), static_cast<int>(list.size()),
                                                   XCompoundTextStyle, &property);
    const bool made = status == Success && property.encoding == owner.atoms.compoundText && property.format == 8;
    if (made) {
        const std::string_view part(reinterpret_cast<const char*>(property.value), property.nitems);
        compound += part;
        if (more && part.find('\x1b') != std::string_view::npos) compound += kInitialDesignations;
    }
    if (property.value != nullptr) XFree(property.value);
    return made;
}

bool isLatin1(const GtkOfferedText& text, const GtkTextForm& form) { return &form == &text.latin1; }

std::size_t partBytes(const GtkOfferedText& text, const GtkTextForm& form) {
    return isLatin1(text, form) ? kLatin1PartBytes : kCompoundPartBytes;
}

}  // namespace

void makeFormPart(const GtkSelectionOwner& owner, GtkOfferedText& text, GtkTextForm& form) {
    const std::string_view utf8 = *text.utf8;
    const std::size_t end = partEnd(utf8, form.done, partBytes(text, form));
    const std::string_view part = utf8.substr(form.done, end - form.done);
    if (isLatin1(text, form)) {
        appendLatin1(part, form.making, form.exact);
    } else if (!appendCompound(owner, part, end < utf8.size(), form.making)) {
        // The text has no exact compound form.
        form.made = true;
        form.making = {};
        return;
    }
    form.done = end;
    if (end == utf8.size()) {
        form.made = true;
        form.bytes = std::make_shared<const std::string>(std::move(form.making));
        form.making = {};
    }
}

GtkTextForm* formToMake(const GtkSelectionOwner& owner, GtkOfferedText& text, std::uint32_t target) {
    const GtkOwnerAtoms& atoms = owner.atoms;
    const bool isText = target == atoms.text;
    if ((target == x11::kAtomString || isText) && !text.latin1.made) return &text.latin1;
    // TEXT leaves the form to the owner: Latin-1 where it holds the text, else compound text.
    if ((target == atoms.compoundText || (isText && !text.latin1.exact)) && !text.compound.made) {
        return &text.compound;
    }
    return nullptr;
}

bool formsReadyFor(const GtkSelectionOwner& owner, GtkOfferedText& text, std::uint32_t target, bool compound) {
    for (GtkTextForm* form = formToMake(owner, text, target); form != nullptr; form = formToMake(owner, text, target)) {
        if (text.utf8->size() - form->done > partBytes(text, *form)) return false;
        if (!compound && !isLatin1(text, *form)) return false;
        makeFormPart(owner, text, *form);
    }
    return true;
}

GtkTextAnswer answerFor(const GtkSelectionOwner& owner, const GtkOfferedText& text, std::uint32_t target) {
    const GtkOwnerAtoms& atoms = owner.atoms;
    if (target == atoms.utf8 || target == atoms.plainUtf8) return {target, text.utf8};
    if (target == x11::kAtomString) return {x11::kAtomString, text.latin1.bytes};
    if (target == atoms.compoundText) return {atoms.compoundText, text.compound.bytes};
    if (text.latin1.exact) return {x11::kAtomString, text.latin1.bytes};
    if (text.compound.bytes) return {atoms.compoundText, text.compound.bytes};
    return {atoms.utf8, text.utf8};
}

}  // namespace kelvo::standin
