// Tests: another program on the desktop that owns the clipboard, in one of the ways its first
// argument names, until it loses the clipboard or is ended:
//   formats N        offers N formats (image/png the last)
//   late MS FILE     offers image/png with FILE's bytes, each answer MS ms late
//   endless [MS]     offers image/png and sends it in increments that never end (each MS ms late)
//   picture FILE     offers image/png with FILE's bytes (in increments when large)
//   picture32 FILE   the same, its increments ended by an empty value of 32-bit items
//   paced RATE FILE  the same, its increments sent at RATE bytes a second at most
//   stall N FILE     the same, announcing FILE's size, but sending N increments and no more
//   text TEXT        offers TEXT as UTF8_STRING and STRING
//   late-text MS TEXT  the same, each answer MS ms late
// It prints "owning" once it owns the clipboard.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t kIncrement = 64 * 1024;

struct Transfer {
    Atom property;
    size_t at; // of the picture: what is sent so far
    bool endless;
};

// A requestor that gave up and went before the answer is no fault of the owner's.
int ignore_errors(Display*, XErrorEvent*)
{
    return 0;
}

std::string read_file(const char* path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(size_t(std::max<std::streamoff>(0, in.tellg())), '\0');
    in.seekg(0);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 3;
    XSetErrorHandler(ignore_errors);
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom targets = XInternAtom(d, "TARGETS", False);
    const Atom incr = XInternAtom(d, "INCR", False);
    const Atom png = XInternAtom(d, "image/png", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);

    std::vector<Atom> offered{targets};
    std::string picture;
    int late_ms = 0;
    long rate = 0;            // paced: bytes a second
    long increments_left = -1; // stall: increments still sent
    int endless_ms = 0;
    std::string text;
    if (mode == "formats" && argc > 2) {
        // Formats of a thousand names, offered over and over: interning each of 150,000 names
        // takes the X server longer than a test may wait.
        const int n = std::atoi(argv[2]);
        std::vector<std::string> names;
        for (int i = 0; i < 1000; ++i)
            names.push_back("application/x-kvl-format-" + std::to_string(i));
        std::vector<char*> pointers;
        for (std::string& s : names)
            pointers.push_back(s.data());
        std::vector<Atom> atoms(names.size());
        XInternAtoms(d, pointers.data(), int(pointers.size()), False, atoms.data());
        for (int i = 0; i < n - 2; ++i)
            offered.push_back(atoms[size_t(i) % atoms.size()]);
        picture = std::string(100, 'x');
    } else if (mode == "late" && argc > 3) {
        late_ms = std::atoi(argv[2]);
        picture = read_file(argv[3]);
    } else if ((mode == "picture" || mode == "picture32") && argc > 2) {
        picture = read_file(argv[2]);
    } else if (mode == "paced" && argc > 3) {
        rate = std::atol(argv[2]);
        picture = read_file(argv[3]);
    } else if (mode == "stall" && argc > 3) {
        increments_left = std::atol(argv[2]);
        picture = read_file(argv[3]);
    } else if (mode == "text" && argc > 2) {
        text = argv[2];
    } else if (mode == "late-text" && argc > 3) {
        late_ms = std::atoi(argv[2]);
        text = argv[3];
    } else if (mode == "endless") {
        endless_ms = argc > 2 ? std::atoi(argv[2]) : 0;
    } else {
        return 2;
    }
    const bool texts = mode == "text" || mode == "late-text";
    if (texts) {
        offered.push_back(utf8);
        offered.push_back(XA_STRING);
    } else {
        offered.push_back(png);
    }
    auto started = std::chrono::steady_clock::now();
    long sent = 0; // paced: bytes sent so far

    XSetSelectionOwner(d, clipboard, w, CurrentTime);
    if (XGetSelectionOwner(d, clipboard) != w)
        return 4;
    if (texts) // the text is the selection too (a middle click pastes it)
        XSetSelectionOwner(d, XA_PRIMARY, w, CurrentTime);
    std::printf("owning\n");
    std::fflush(stdout);

    std::map<Window, Transfer> transfers; // by requestor
    for (;;) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == SelectionClear && ev.xselectionclear.selection == clipboard)
            return 0;
        if (ev.type == PropertyNotify && ev.xproperty.state == PropertyDelete) {
            auto it = transfers.find(ev.xproperty.window);
            if (it == transfers.end() || it->second.property != ev.xproperty.atom)
                continue;
            Transfer& t = it->second;
            if (increments_left == 0)
                continue; // stalled: the requestor waits for ever
            if (increments_left > 0)
                --increments_left;
            if (endless_ms > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(endless_ms));
            if (rate > 0) {
                const auto due = started + std::chrono::microseconds(sent * 1000000LL / rate);
                std::this_thread::sleep_until(due);
                sent += long(std::min(kIncrement, picture.size() - t.at));
            }
            std::string piece;
            if (t.endless) {
                piece.assign(kIncrement, char(0x5A));
            } else {
                piece = picture.substr(t.at, kIncrement);
                t.at += piece.size();
            }
            // The empty value that ends the increments says nothing in its items' size.
            XChangeProperty(d, it->first, t.property, png, piece.empty() && mode == "picture32" ? 32 : 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(piece.data()), int(piece.size()));
            if (piece.empty()) {
                XSelectInput(d, it->first, NoEventMask);
                transfers.erase(it);
            }
            XFlush(d);
            continue;
        }
        if (ev.type != SelectionRequest)
            continue;
        const XSelectionRequestEvent& req = ev.xselectionrequest;
        if (late_ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(late_ms));
        XSelectionEvent answer{};
        answer.type = SelectionNotify;
        answer.display = d;
        answer.requestor = req.requestor;
        answer.selection = req.selection;
        answer.target = req.target;
        answer.property = req.property;
        answer.time = req.time;
        if (req.target == utf8 || (req.target == XA_STRING && !text.empty())) {
            XChangeProperty(d, req.requestor, req.property, req.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
        } else if (req.target == targets) {
            XChangeProperty(d, req.requestor, req.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered.data()), int(offered.size()));
        } else if (req.target == png) {
            const bool endless = mode == "endless";
            if (endless || picture.size() > kIncrement) {
                XSelectInput(d, req.requestor, PropertyChangeMask);
                transfers[req.requestor] = Transfer{req.property, 0, endless};
                started = std::chrono::steady_clock::now();
                sent = 0;
                const long announced = endless ? long(kIncrement) : long(picture.size());
                XChangeProperty(d, req.requestor, req.property, incr, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&announced), 1);
            } else {
                XChangeProperty(d, req.requestor, req.property, png, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(picture.data()), int(picture.size()));
            }
        } else {
            answer.property = None;
        }
        XSendEvent(d, req.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&answer));
        XFlush(d);
    }
}
