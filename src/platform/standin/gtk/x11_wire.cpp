// The clipboard owner's own X connection: made by XCB, then written and read here in bulk.

#include "platform/standin/gtk/x11_wire.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace kelvo::standin {

namespace {

// The input buffer: many socket reads' worth of a flood taken in one.
constexpr std::size_t kInputBytes = std::size_t{256} << 10;
// The requests' codes.
constexpr std::uint8_t kCreateWindow = 1;
constexpr std::uint8_t kChangeProperty = 18;
constexpr std::uint8_t kGetProperty = 20;
constexpr std::uint8_t kSetSelectionOwner = 22;
constexpr std::uint8_t kGetSelectionOwner = 23;
constexpr std::uint8_t kSendEvent = 25;
constexpr std::uint8_t kGetInputFocus = 43;
constexpr std::uint32_t kEventMaskValue = 1u << 11;  // CWEventMask
constexpr std::uint16_t kInputOnly = 2;

// Appends a request's bytes, building it in place.
class Request {
public:
    // `words`: the request's length in 4-byte units, its header included.
    Request(X11Wire& wire, std::uint8_t code, std::uint8_t data, std::size_t words) : wire_(wire) {
        const bool big = words > 0xFFFF;
        wire.out.reserve(wire.out.size() + words * 4 + (big ? 4 : 0));
        put8(code);
        put8(data);
        if (big) {
            // A big request's length is 0, then the length in a word of its own, which it counts.
            put16(0);
            put32(static_cast<std::uint32_t>(words + 1));
        } else {
            put16(static_cast<std::uint16_t>(words));
        }
    }
    void put8(std::uint8_t value) { wire_.out.push_back(value); }
    void put16(std::uint16_t value) { putBytes(&value, 2); }
    void put32(std::uint32_t value) { putBytes(&value, 4); }
    void putBytes(const void* bytes, std::size_t count) {
        const auto* from = static_cast<const std::uint8_t*>(bytes);
        wire_.out.insert(wire_.out.end(), from, from + count);
    }
    void pad(std::size_t count) { wire_.out.insert(wire_.out.end(), count, 0); }
    std::uint32_t sent() { return ++wire_.sent; }

private:
    X11Wire& wire_;
};

}  // namespace

bool openWire(X11Wire& wire, const char* name) {
    int screen = 0;
    xcb_connection_t* xcb = xcb_connect(name, &screen);
    if (xcb_connection_has_error(xcb) != 0) {
        xcb_disconnect(xcb);
        return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(xcb);
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(setup);
    for (int skipped = 0; skipped < screen && roots.rem > 1; ++skipped) xcb_screen_next(&roots);
    // Enables big requests where the server has them (their longest length, in 4-byte units).
    const std::uint32_t longest = xcb_get_maximum_request_length(xcb);
    // The last request XCB makes: once its reply came, nothing more is on its way, nor read ahead
    // (the server sends nothing unasked to a connection with no windows).
    const xcb_get_input_focus_cookie_t last = xcb_get_input_focus(xcb);
    std::free(xcb_get_input_focus_reply(xcb, last, nullptr));
    if (xcb_connection_has_error(xcb) != 0 || longest == 0) {
        xcb_disconnect(xcb);
        return false;
    }
    wire.xcb = xcb;
    wire.fd = xcb_get_file_descriptor(xcb);
    wire.idBase = setup->resource_id_base;
    wire.idMask = setup->resource_id_mask;
    wire.nextId = 0;
    wire.root = roots.data->root;
    wire.requestBytes = static_cast<std::size_t>(longest) * 4;
    wire.sent = last.sequence;
    wire.broken = false;
    wire.out.clear();
    wire.in = std::make_unique<std::uint8_t[]>(kInputBytes);
    wire.from = wire.to = wire.skip = 0;
    ::fcntl(wire.fd, F_SETFL, ::fcntl(wire.fd, F_GETFL) | O_NONBLOCK);
    return true;
}

void closeWire(X11Wire& wire) {
    if (wire.xcb != nullptr) xcb_disconnect(wire.xcb);
    wire.xcb = nullptr;
    wire.fd = -1;
    wire.in.reset();
    wire.out.clear();
}

std::uint32_t newWireId(X11Wire& wire) {
    // The lowest bit of the mask steps the numbers.
    const std::uint32_t step = wire.idMask & (~wire.idMask + 1);
    wire.nextId += step;
    return wire.idBase | (wire.nextId & wire.idMask);
}

std::uint32_t createInputWindow(X11Wire& wire, std::uint32_t window, std::uint32_t eventMask) {
    Request request(wire, kCreateWindow, 0, 9);  // depth 0: the parent's
    request.put32(window);
    request.put32(wire.root);
    request.put16(static_cast<std::uint16_t>(-1));  // x, y: off the screen
    request.put16(static_cast<std::uint16_t>(-1));
    request.put16(1);  // width, height
    request.put16(1);
    request.put16(0);  // border
    request.put16(kInputOnly);
    request.put32(0);  // the parent's visual
    request.put32(kEventMaskValue);
    request.put32(eventMask);
    return request.sent();
}

std::uint32_t selectWindowEvents(X11Wire& wire, std::uint32_t window, std::uint32_t eventMask) {
    Request request(wire, x11::kChangeWindowAttributes, 0, 4);
    request.put32(window);
    request.put32(kEventMaskValue);
    request.put32(eventMask);
    return request.sent();
}

std::uint32_t changeProperty(X11Wire& wire, std::uint8_t mode, std::uint32_t window, std::uint32_t property,
                             std::uint32_t type, std::uint8_t format, std::span<const std::uint8_t> bytes) {
    const std::size_t padded = (bytes.size() + 3) / 4 * 4;
    Request request(wire, kChangeProperty, mode, 6 + padded / 4);
    request.put32(window);
    request.put32(property);
    request.put32(type);
    request.put8(format);
    request.pad(3);
    request.put32(static_cast<std::uint32_t>(bytes.size() / (format / 8)));
    request.putBytes(bytes.data(), bytes.size());
    request.pad(padded - bytes.size());
    return request.sent();
}

std::uint32_t setSelectionOwner(X11Wire& wire, std::uint32_t owner, std::uint32_t selection, std::uint32_t time) {
    Request request(wire, kSetSelectionOwner, 0, 4);
    request.put32(owner);
    request.put32(selection);
    request.put32(time);
    return request.sent();
}

std::uint32_t getSelectionOwner(X11Wire& wire, std::uint32_t selection) {
    Request request(wire, kGetSelectionOwner, 0, 2);
    request.put32(selection);
    return request.sent();
}

std::uint32_t sendEventTo(X11Wire& wire, std::uint32_t window, std::span<const std::uint8_t, 32> event) {
    Request request(wire, kSendEvent, 0, 11);  // not propagated
    request.put32(window);
    request.put32(0);  // no event mask: to the window's maker
    request.putBytes(event.data(), event.size());
    return request.sent();
}

std::uint32_t getInputFocus(X11Wire& wire) {
    Request request(wire, kGetInputFocus, 0, 1);
    return request.sent();
}

std::uint32_t getPropertyType(X11Wire& wire, std::uint32_t window, std::uint32_t property) {
    Request request(wire, kGetProperty, 0, 6);  // not deleted
    request.put32(window);
    request.put32(property);
    request.put32(0);  // any type
    request.put32(0);  // from its start
    request.put32(0);  // none of its value
    return request.sent();
}

bool sendWithoutWaiting(X11Wire& wire) {
    std::size_t sent = 0;
    while (sent < wire.out.size() && !wire.broken) {
        const ssize_t wrote =
            ::send(wire.fd, wire.out.data() + sent, wire.out.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (wrote > 0) {
            sent += static_cast<std::size_t>(wrote);
        } else if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else if (wrote < 0 && errno != EINTR) {
            wire.broken = true;
        }
    }
    wire.out.erase(wire.out.begin(), wire.out.begin() + static_cast<std::ptrdiff_t>(sent));
    return wire.out.empty() && !wire.broken;
}

std::size_t longestPropertyBytes(const X11Wire& wire) {
    // A ChangeProperty's own bytes before its value: 24, and 4 more for a big request's length.
    return wire.requestBytes - 28;
}

WireRead readWire(X11Wire& wire) {
    // What is left of a record read in part goes to the front.
    if (wire.from > 0) {
        std::copy(wire.in.get() + wire.from, wire.in.get() + wire.to, wire.in.get());
        wire.to -= wire.from;
        wire.from = 0;
    }
    ssize_t got = -1;
    do {
        got = ::recv(wire.fd, wire.in.get() + wire.to, kInputBytes - wire.to, 0);
    } while (got < 0 && errno == EINTR);
    wire.lastRead = got > 0 ? static_cast<std::size_t>(got) : 0;
    if (got > 0) {
        wire.to += static_cast<std::size_t>(got);
        return WireRead::some;
    }
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return WireRead::none;
    return WireRead::closed;
}

const std::uint8_t* nextRecord(X11Wire& wire) {
    for (;;) {
        if (wire.skip > 0) {
            const std::size_t passed = std::min(wire.skip, wire.to - wire.from);
            wire.from += passed;
            wire.skip -= passed;
            if (wire.skip > 0) return nullptr;
        }
        if (wire.to - wire.from < kX11RecordBytes) return nullptr;
        const std::uint8_t* record = wire.in.get() + wire.from;
        wire.from += kX11RecordBytes;
        // A reply, or an event of an extension, may be longer: its extra length, in 4-byte units.
        const std::uint8_t code = record[0] & 0x7F;
        const std::uint32_t extra = code == x11::kReply || code == 35 ? field32(record, 4) : 0;
        if (extra == 0) return record;
        if (extra > (std::size_t{1} << 28)) {
            wire.broken = true;
            return nullptr;
        }
        wire.skip = std::size_t{extra} * 4;
    }
}

}  // namespace kelvo::standin
