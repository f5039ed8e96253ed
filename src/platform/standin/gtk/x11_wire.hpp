#pragma once

// Private to the GTK backend: an X connection whose requests and events this process writes and
// reads itself, in bulk, for the clipboard's owner (selection_owner_connection.cpp). Made by XCB,
// which finds the display and its authority and enables big requests; from then on the socket is
// this code's alone, so that reading a burst of events takes a few nanoseconds each (XCB
// allocates every event, and moves the rest of its buffer down after each one taken), and a
// program that floods the owner with requests is read as fast as the display server can make them
// on a far slower machine too.
//
// Requests are appended to an output buffer and sent by its user; every request counts toward
// the connection's sequence number, which replies, errors and events carry (their low 16 bits).
// What comes is read into an input buffer a socket read at a time and taken a record (32 bytes:
// an event, an error or a reply of the kinds these requests have) at a time.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

struct xcb_connection_t;

namespace kelvo::standin {

struct X11Wire {
    xcb_connection_t* xcb = nullptr;  // made the connection; closes it
    int fd = -1;
    std::uint32_t idBase = 0;  // this connection's resource numbers: (id & ~idMask) == idBase
    std::uint32_t idMask = 0;
    std::uint32_t nextId = 0;
    std::uint32_t root = 0;
    std::size_t requestBytes = 0;  // the longest request the server takes
    std::uint32_t sent = 0;        // the sequence number of the last request sent
    bool broken = false;           // the server is gone, or sent what no server sends (its user's to set)
    // Requests not sent yet.
    std::vector<std::uint8_t> out;
    // What was read and not taken yet: [from, to) of `in`; `skip` bytes still to pass over of a
    // record longer than a record (no request here is answered so).
    std::unique_ptr<std::uint8_t[]> in;
    std::size_t from = 0;
    std::size_t to = 0;
    std::size_t skip = 0;
    std::size_t lastRead = 0;  // the bytes the last read took
};

inline constexpr std::size_t kX11RecordBytes = 32;

// X's codes of the events, errors and requests used here.
namespace x11 {
inline constexpr std::uint8_t kError = 0;
inline constexpr std::uint8_t kReply = 1;
inline constexpr std::uint8_t kDestroyNotify = 17;
inline constexpr std::uint8_t kPropertyNotify = 28;
inline constexpr std::uint8_t kSelectionClear = 29;
inline constexpr std::uint8_t kSelectionRequest = 30;
inline constexpr std::uint8_t kSelectionNotify = 31;
inline constexpr std::uint8_t kSentBit = 0x80;
inline constexpr std::uint8_t kBadWindow = 3;
inline constexpr std::uint8_t kChangeWindowAttributes = 2;
inline constexpr std::uint8_t kPropertyNewValue = 0;
inline constexpr std::uint8_t kPropertyDelete = 1;
inline constexpr std::uint8_t kReplace = 0;
inline constexpr std::uint8_t kAppend = 2;
inline constexpr std::uint32_t kStructureNotifyMask = 1u << 17;
inline constexpr std::uint32_t kSubstructureNotifyMask = 1u << 19;
inline constexpr std::uint32_t kPropertyChangeMask = 1u << 22;
inline constexpr std::uint32_t kAtomAtom = 4;
inline constexpr std::uint32_t kAtomInteger = 19;
inline constexpr std::uint32_t kAtomString = 31;
}  // namespace x11

// Connects to the display `name` (the default where null); false where it cannot, the wire left
// closed.
bool openWire(X11Wire& wire, const char* name);
void closeWire(X11Wire& wire);

std::uint32_t newWireId(X11Wire& wire);

// The requests; each answers its sequence number.
std::uint32_t createInputWindow(X11Wire& wire, std::uint32_t window, std::uint32_t eventMask);
std::uint32_t selectWindowEvents(X11Wire& wire, std::uint32_t window, std::uint32_t eventMask);
// `items` of `format` bits; `bytes` holds them.
std::uint32_t changeProperty(X11Wire& wire, std::uint8_t mode, std::uint32_t window, std::uint32_t property,
                             std::uint32_t type, std::uint8_t format, std::span<const std::uint8_t> bytes);
std::uint32_t setSelectionOwner(X11Wire& wire, std::uint32_t owner, std::uint32_t selection, std::uint32_t time);
std::uint32_t getSelectionOwner(X11Wire& wire, std::uint32_t selection);
// The event (32 bytes) to the window, to none of its clients but its maker (event mask 0).
std::uint32_t sendEventTo(X11Wire& wire, std::uint32_t window, std::span<const std::uint8_t, 32> event);
std::uint32_t getInputFocus(X11Wire& wire);
// Asks for the property's type and length (none of its value), leaving it in place: the reply's type
// is 0 where the window has no such property.
std::uint32_t getPropertyType(X11Wire& wire, std::uint32_t window, std::uint32_t property);
// Sends what the output buffer holds without waiting: false where the server takes no more now (the
// rest is kept) or the connection is broken.
bool sendWithoutWaiting(X11Wire& wire);

// The longest value a ChangeProperty of 8-bit items takes.
std::size_t longestPropertyBytes(const X11Wire& wire);

enum class WireRead : std::uint8_t { some, none, closed };
// One read of the socket into the input buffer's room (kept for records not taken yet); `closed`
// where the server is gone. The input buffer is the reader's alone.
WireRead readWire(X11Wire& wire);
// The next whole record read, or null. Longer records (a reply or an event with a length) are
// passed over.
const std::uint8_t* nextRecord(X11Wire& wire);

// A record's full sequence number: the last request sent whose low 16 bits it carries.
inline std::uint32_t recordSequence(const X11Wire& wire, const std::uint8_t* record) {
    std::uint16_t low = 0;
    std::memcpy(&low, record + 2, 2);
    return wire.sent - static_cast<std::uint16_t>(static_cast<std::uint16_t>(wire.sent) - low);
}

// A 32-bit field of a record, at a byte offset (the connection speaks this machine's byte order).
inline std::uint32_t field32(const std::uint8_t* record, std::size_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, record + at, 4);
    return value;
}

}  // namespace kelvo::standin
