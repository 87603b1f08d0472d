/*
 * Reads and owns the X11 CLIPBOARD as image/png, each on a display connection of its own. readPng
 * asks for the selection into a private property on a throwaway window and collects the reply,
 * gathering pieces when the owner answers with INCR. writePng replaces any running server with a
 * new thread that takes ownership and reports through a promise whether it succeeded. That thread
 * then answers TARGETS and image/png requests, sending large images piece by piece, until
 * SelectionClear or a stop request. serverMutex guards every change to the single `server`.
 */
#include "gpu/clipboard_image.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace ClipboardImage {
namespace {

using Clock = std::chrono::steady_clock;

// Pieces an INCR transfer hands over; well under any server's request limit.
constexpr size_t chunkBytes = 64 * 1024;

struct Atoms {
    Atom clipboard, png, targets, incr, property;
    explicit Atoms(Display* d)
        : clipboard(XInternAtom(d, "CLIPBOARD", False)),
          png(XInternAtom(d, "image/png", False)),
          targets(XInternAtom(d, "TARGETS", False)),
          incr(XInternAtom(d, "INCR", False)),
          property(XInternAtom(d, "QUORVEL_CLIPBOARD", False)) {}
};

// A requestor window that vanishes mid-transfer must not end the program
// through the default handler.
int ignoreError(Display*, XErrorEvent*) { return 0; }
// The Xlib error handler is process-wide, so it is set once, by whichever thread first opens a
// connection.
void installErrorHandler() {
    static std::once_flag once;
    std::call_once(once, [] { XSetErrorHandler(ignoreError); });
}

// Waits for the next event of the connection, up to the deadline.
bool nextEvent(Display* d, XEvent& event, Clock::time_point deadline) {
    while (true) {
        if (XPending(d) > 0) {
            XNextEvent(d, &event);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        // Each wait lasts at most 50 ms, then the loop rechecks the queue and the deadline; input
        // that arrives is read in by the next XPending.
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(std::min<long long>(left, 50)));
    }
}

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Reads and deletes the property; false when it is not there.
bool takeProperty(Display* d, Window w, Atom property, Atom& type, std::vector<uint8_t>& out) {
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Delete is True, so reading also removes the property; in an INCR transfer that deletion asks
    // the owner for the next piece. The length is counted in 32-bit units, so LONG_MAX / 4 asks
    // for everything.
    if (XGetWindowProperty(d, w, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format, &count, &after,
                           &data) != Success)
        return false;
    // Xlib hands format-32 data back as longs, so each item takes sizeof(long) bytes; for format
    // 8, a count of 10 gives 10 bytes.
    const size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
    out.assign(data, data + count * unit);
    if (data) XFree(data);
    return true;
}

// The owner side: one thread per ownership, serving requests until another
// program takes the clipboard or shutdown asks it to stop.
struct Server {
    std::thread thread;
    std::atomic<bool> stop{false};
    // A program that ends without shutdown still ends the thread first.
    ~Server() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
};

// Per-requestor state of an INCR transfer: the property the requestor reads, and how many bytes
// have gone so far.
struct Transfer {
    Atom property;
    size_t sent = 0;
    bool finished = false;
};

std::mutex serverMutex;
std::unique_ptr<Server> server;

void answer(Display* d, const Atoms& atoms, const XSelectionRequestEvent& request, const std::vector<uint8_t>& png,
            std::map<Window, Transfer>& transfers) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // A requestor that names no property gets the reply in a property named after the target.
    const Atom property = request.property == None ? request.target : request.property;
    reply.property = property;
    if (request.target == atoms.targets) {
        const Atom offered[] = {atoms.targets, atoms.png};
        XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 2);
    } else if (request.target == atoms.png && png.size() <= chunkBytes) {
        XChangeProperty(d, request.requestor, property, atoms.png, 8, PropModeReplace, png.data(),
                        static_cast<int>(png.size()));
    } else if (request.target == atoms.png) {
        // Large images go in pieces: each deletion of the property asks for the next.
        XSelectInput(d, request.requestor, PropertyChangeMask);
        const long size = static_cast<long>(png.size());
        XChangeProperty(d, request.requestor, property, atoms.incr, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        // A new request from the same window replaces that window's transfer.
        transfers[request.requestor] = Transfer{property};
    } else {
        reply.property = None;
    }
    // The reply is sent only after the property is set, so the requestor finds the data when it
    // reads.
    XSendEvent(d, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(d);
}

void continueTransfer(Display* d, const Atoms& atoms, const XPropertyEvent& event, const std::vector<uint8_t>& png,
                      std::map<Window, Transfer>& transfers) {
    const auto found = transfers.find(event.window);
    // Only the requestor's deletion of the transfer's property moves it on; our own writes arrive
    // as PropertyNewValue and are ignored.
    if (found == transfers.end() || event.atom != found->second.property || event.state != PropertyDelete) return;
    Transfer& transfer = found->second;
    // The next piece is at most 64 KiB. Example: a 150 KiB PNG goes as 64, 64 and 22 KiB, then as
    // an empty write once sent equals the size.
    const size_t count = std::min(chunkBytes, png.size() - transfer.sent);
    XChangeProperty(d, event.window, transfer.property, atoms.png, 8, PropModeReplace, png.data() + transfer.sent,
                    static_cast<int>(count));
    transfer.sent += count;
    // The empty write marks the end for the requestor; after it the window is no longer watched
    // and the transfer is forgotten.
    if (count == 0) {
        XSelectInput(d, event.window, NoEventMask);
        transfers.erase(found);
    }
    XFlush(d);
}

void serve(Server& self, std::vector<uint8_t> png, std::promise<bool> owned) {
    installErrorHandler();
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) {
        owned.set_value(false);
        return;
    }
    Display* d = display.get();
    const Atoms atoms(d);
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, atoms.clipboard, w, CurrentTime);
    const bool ok = XGetSelectionOwner(d, atoms.clipboard) == w;
    // The promise is set before serving starts, so writePng learns the outcome at once, even on
    // failure.
    owned.set_value(ok);
    std::map<Window, Transfer> transfers;
    while (ok && !self.stop) {
        XEvent event;
        // The 50 ms wait lets the loop see `stop` even when no event arrives.
        if (!nextEvent(d, event, Clock::now() + std::chrono::milliseconds(50))) continue;
        // Another program has taken the clipboard, so serving ends.
        if (event.type == SelectionClear) break;
        if (event.type == SelectionRequest) answer(d, atoms, event.xselectionrequest, png, transfers);
        if (event.type == PropertyNotify) continueTransfer(d, atoms, event.xproperty, png, transfers);
    }
    XDestroyWindow(d, w);
}

// The caller holds serverMutex. join waits until the thread has left its loop and closed its
// connection.
void stopServer() {
    if (!server) return;
    server->stop = true;
    if (server->thread.joinable()) server->thread.join();
    server.reset();
}

}  // namespace

std::optional<std::vector<uint8_t>> readPng(double timeoutSeconds) {
    installErrorHandler();
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) return std::nullopt;
    Display* d = display.get();
    const Atoms atoms(d);
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(d, w, PropertyChangeMask);
    XConvertSelection(d, atoms.clipboard, atoms.png, atoms.property, w, CurrentTime);
    XFlush(d);
    // With the default of 1.2 s the deadline lies 1200 ms ahead; it bounds the wait for the
    // owner's first reply.
    const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<long>(timeoutSeconds * 1000));
    XEvent event;
    std::optional<std::vector<uint8_t>> result;
    while (nextEvent(d, event, deadline)) {
        if (event.type != SelectionNotify || event.xselection.requestor != w) continue;
        if (event.xselection.property == None) break;
        Atom type = None;
        std::vector<uint8_t> bytes;
        if (!takeProperty(d, w, atoms.property, type, bytes)) break;
        if (type == atoms.png) {
            result = std::move(bytes);
            break;
        }
        // Any type other than image/png or INCR counts as no image.
        if (type != atoms.incr) break;
        // INCR: the owner writes piece after piece; an empty piece ends it.
        std::vector<uint8_t> whole;
        // All pieces share one 10-second deadline from the start of the transfer, not a fresh one
        // for each piece.
        const auto incrDeadline = Clock::now() + std::chrono::seconds(10);
        while (nextEvent(d, event, incrDeadline)) {
            if (event.type != PropertyNotify || event.xproperty.atom != atoms.property ||
                event.xproperty.state != PropertyNewValue)
                continue;
            if (!takeProperty(d, w, atoms.property, type, bytes)) break;
            // An empty piece ends the transfer. A deadline or a failed read leaves `result` empty.
            if (bytes.empty()) {
                result = std::move(whole);
                break;
            }
            whole.insert(whole.end(), bytes.begin(), bytes.end());
        }
        break;
    }
    XDestroyWindow(d, w);
    return result;
}

bool writePng(std::vector<uint8_t> png) {
    std::lock_guard<std::mutex> lock(serverMutex);
    // Stopping the old server destroys its window first, giving up the earlier ownership before
    // the new thread claims it.
    stopServer();
    server = std::make_unique<Server>();
    std::promise<bool> owned;
    std::future<bool> answer = owned.get_future();
    server->thread = std::thread(serve, std::ref(*server), std::move(png), std::move(owned));
    // Blocks until the server thread reports whether it became the owner.
    const bool ok = answer.get();
    // On failure the thread has already returned, and stopServer only joins it and clears
    // `server`.
    if (!ok) stopServer();
    return ok;
}

void shutdown() {
    std::lock_guard<std::mutex> lock(serverMutex);
    stopServer();
}

}  // namespace ClipboardImage
