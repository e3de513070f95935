// Transfers that are large, slow or stall, against real peers on a test X server: xclip stopped
// with SIGSTOP while it owns the clipboard, xclip serving and reading megabytes in pieces (INCR)
// both ways, the GTK drag source dropping 20,000 file names, and the test's own X connection
// playing an owner that stalls between pieces and a reader that stops reading. Every transfer
// ends within one deadline, and the program's windows paint afterwards.
#include <poll.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "X11ExchangeFixture.h"
#include "platform/com/PictureFile.h"
#include "platform/display/X11Backend.h"
#include "platform/display/X11DataExchange.h"
#include "platform/win/DisplayBackend.h"

// Xlib last: its macros (None, Bool, Status ...) must not meet the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using namespace exchangetest;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

constexpr Milliseconds kDeadline = platform::display::X11DataExchange::kAnswerWait;
// What a transfer may take beyond its deadline on a busy machine.
constexpr Milliseconds kSlack{1500};

Milliseconds since(Clock::time_point start) { return std::chrono::duration_cast<Milliseconds>(Clock::now() - start); }

// Pixels that do not compress: a PNG of about four bytes a pixel.
platform::IconImage noise(int width, int height) {
    platform::IconImage image;
    image.width = width;
    image.height = height;
    std::mt19937 random(7);
    image.pixels.resize(static_cast<std::size_t>(width) * height);
    for (std::uint32_t& p : image.pixels) p = 0xFF000000u | (random() & 0xFFFFFF);
    return image;
}

// Another program on the display, played with an X connection of the test's own on a thread of
// its own: a clipboard owner that answers UTF8_STRING with an announcement of pieces and sends
// one piece, then no more; or a reader that asks for UTF8_STRING, takes the announcement and
// never asks for a piece.
class StallingPeer {
public:
    explicit StallingPeer(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
        if (!d_) return;
        window_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(d_, window_, PropertyChangeMask);
        clipboard_ = XInternAtom(d_, "CLIPBOARD", False);
        targets_ = XInternAtom(d_, "TARGETS", False);
        utf8_ = XInternAtom(d_, "UTF8_STRING", False);
        incr_ = XInternAtom(d_, "INCR", False);
        property_ = XInternAtom(d_, "STALLING_PEER", False);
    }
    ~StallingPeer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (d_) XCloseDisplay(d_);
    }
    StallingPeer(const StallingPeer&) = delete;
    StallingPeer& operator=(const StallingPeer&) = delete;

    bool connected() const { return d_ != nullptr; }

    bool ownClipboard() {
        XSetSelectionOwner(d_, clipboard_, window_, CurrentTime);
        const bool owns = XGetSelectionOwner(d_, clipboard_) == window_;
        thread_ = std::thread([this] { serve(); });
        return owns;
    }
    void readAndStall() {
        thread_ = std::thread([this] { read(); });
    }

    std::atomic<int> piecesSent{0};
    std::atomic<bool> announced{false};

private:
    bool nextEvent(XEvent& event) {
        while (!stop_) {
            if (XPending(d_) > 0) {
                XNextEvent(d_, &event);
                return true;
            }
            pollfd p{ConnectionNumber(d_), POLLIN, 0};
            ::poll(&p, 1, 20);
        }
        return false;
    }

    void serve() {
        XEvent event;
        Window reader = None;
        Atom readerProperty = None;
        while (nextEvent(event)) {
            if (event.type == PropertyNotify && event.xproperty.window == reader &&
                event.xproperty.atom == readerProperty && event.xproperty.state == PropertyDelete && piecesSent == 0) {
                // The reader took the announcement: one piece, and then nothing.
                const std::string piece(1000, 'a');
                XChangeProperty(d_, reader, readerProperty, utf8_, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(piece.data()), static_cast<int>(piece.size()));
                XFlush(d_);
                ++piecesSent;
                continue;
            }
            if (event.type != SelectionRequest) continue;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XSelectionEvent reply{};
            reply.type = SelectionNotify;
            reply.requestor = request.requestor;
            reply.selection = request.selection;
            reply.target = request.target;
            reply.time = request.time;
            reply.property = request.property;
            if (request.target == targets_) {
                Atom offered[] = {targets_, utf8_};
                XChangeProperty(d_, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(offered), 2);
            } else if (request.target == utf8_) {
                reader = request.requestor;
                readerProperty = request.property;
                XSelectInput(d_, reader, PropertyChangeMask);
                long size = 1 << 20;
                XChangeProperty(d_, reader, readerProperty, incr_, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(&size), 1);
            } else {
                reply.property = None;
            }
            XSendEvent(d_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
            XFlush(d_);
        }
    }

    void read() {
        XConvertSelection(d_, clipboard_, utf8_, property_, window_, CurrentTime);
        XFlush(d_);
        XEvent event;
        while (nextEvent(event)) {
            if (event.type != SelectionNotify) continue;
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (event.xselection.property != None &&
                XGetWindowProperty(d_, window_, property_, 0, 1, False, AnyPropertyType, &type, &format, &count,
                                   &after, &data) == Success)
                announced = type == incr_;
            if (data) XFree(data);
            break;  // and never deletes the announcement: no piece is asked for
        }
    }

    Display* d_;
    Window window_ = None;
    Atom clipboard_ = None, targets_ = None, utf8_ = None, incr_ = None, property_ = None;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

class X11Transfers : public X11DataExchange {
protected:
    // The colour of the screen at (x, y), as ImageMagick's import reads it off the X server.
    std::optional<COLORREF> screenColour(int x, int y) {
        const std::string path = tempPath("screen.png");
        const int status = xtest::run({"import", "-window", "root", "-crop", "1x1+" + std::to_string(x) + "+" +
                                       std::to_string(y), "png:" + path}, display);
        if (status != 0) return std::nullopt;
        const driver::WindowPicture shot = driver::readPng(path);
        std::filesystem::remove(path);
        if (shot.pixels.empty()) return std::nullopt;
        const std::uint32_t p = shot.pixels[0];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // xclip reading the clipboard as `type` while the loop goes on; what it read.
    std::string xclipReads(const std::string& type) {
        const xtest::Run read = xtest::runPumping({"xclip", "-selection", "clipboard", "-o", "-t", type}, display);
        EXPECT_EQ(read.status, 0) << "xclip -o -t " << type;
        return read.output;
    }
    // The program's clipboard holding exactly `format`'s `bytes`.
    void putOnClipboard(UINT format, const std::vector<std::uint8_t>& bytes) {
        HGLOBAL block = GlobalAlloc(GHND, bytes.size());
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        ASSERT_TRUE(OpenClipboard(window));
        EmptyClipboard();
        SetClipboardData(format, block);
        CloseClipboard();
    }
    std::vector<std::uint8_t> clipboardBytes(UINT format) {
        std::vector<std::uint8_t> bytes;
        if (!OpenClipboard(window)) return bytes;
        if (HGLOBAL block = static_cast<HGLOBAL>(GetClipboardData(format))) {
            const auto* begin = static_cast<const std::uint8_t*>(GlobalLock(block));
            bytes.assign(begin, begin + GlobalSize(block));
            GlobalUnlock(block);
        }
        CloseClipboard();
        return bytes;
    }
};

TEST_F(X11Transfers, AStoppedOwnerCostsOneDeadlineAndTheWindowsStillPaint) {
    if (auto reason = xtest::missingPrograms({"import"})) GTEST_SKIP() << *reason;
    // xclip in the foreground, so that its process is the one that owns the clipboard.
    files.push_back(tempPath("stopped"));
    writeFile(files.back(), "held by a stopped program");
    const pid_t owner = xtest::spawn({"xclip", "-quiet", "-selection", "clipboard", "-t", "UTF8_STRING", "-i",
                                      files.back()}, display);
    ASSERT_NE(owner, 0);
    ASSERT_TRUE(xtest::waitFor([] { return IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE; }));
    ::kill(owner, SIGSTOP);

    // A window that appears meanwhile: its events arrive while the program waits for the owner.
    const COLORREF colour = RGB(0, 128, 255);
    HWND shown = panels.create(colour, RECT{40, 40, 140, 110}, nullptr, WS_POPUP | WS_VISIBLE);
    Clock::time_point start = Clock::now();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    const Milliseconds waited = since(start);
    EXPECT_GE(waited, kDeadline - Milliseconds(100));
    EXPECT_LT(waited, kDeadline + kSlack);
    // The owner that let the deadline pass is not asked again at once: reading costs nothing.
    start = Clock::now();
    ASSERT_TRUE(OpenClipboard(window));
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
    CloseClipboard();
    EXPECT_LT(since(start), Milliseconds(500));

    auto* x11 = dynamic_cast<driver::X11Backend*>(&platform::displayBackend());
    ASSERT_NE(x11, nullptr);
    EXPECT_TRUE(xtest::waitFor([&] { return x11->isMapped(shown); }));
    bool painted = false;
    xtest::waitFor([&] {
        platform::pumpUntilIdle();
        x11->hasPendingEvents();  // sends what waits
        painted = screenColour(90, 75) == colour;
        return painted;
    });
    EXPECT_TRUE(painted) << "the window that appeared during the wait was not painted";
    ::kill(owner, SIGCONT);
    TearDown();  // takes the clipboard back, which ends the xclip
    ::waitpid(owner, nullptr, 0);
}

TEST_F(X11Transfers, AnOwnerThatStallsBetweenPiecesCostsOneDeadline) {
    StallingPeer peer(display);
    ASSERT_TRUE(peer.connected());
    ASSERT_TRUE(peer.ownClipboard());
    ASSERT_TRUE(xtest::waitFor([] { return IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE; }));
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(OpenClipboard(window));
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
    CloseClipboard();
    EXPECT_LT(since(start), kDeadline + kSlack);
    EXPECT_EQ(peer.piecesSent, 1) << "the first piece was asked for";
}

TEST_F(X11Transfers, PiecesFromXclipArriveWholeAndLeaveItServing) {
    // A 4.8 MB picture and 100,000 file names (4.3 MB): xclip hands both out in pieces.
    const std::vector<std::uint8_t> png = platform::picturefile::encodePng(noise(1270, 1270));
    ASSERT_GT(png.size(), 4u << 20);
    xclipPuts("image/png", std::string(png.begin(), png.end()), CF_DIB);
    EXPECT_EQ(clipboardBytes(platform::pngClipboardFormat()), png) << "the file as it is";
    const std::optional<platform::IconImage> decoded = platform::imageOfPackedDib(clipboardBytes(CF_DIB));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixels, noise(1270, 1270).pixels);
    EXPECT_EQ(xclipReads("image/png").size(), png.size()) << "the owner still serves others";

    std::vector<std::string> names;
    for (int i = 0; i < 100000; ++i) names.push_back("/tmp/pieces/picture number " + std::to_string(i) + ".png");
    const std::string list = platform::uriListFromFileNames(names);
    xclipPuts("text/uri-list", list, CF_HDROP);
    ASSERT_TRUE(OpenClipboard(window));
    HDROP drop = GetClipboardData(CF_HDROP);
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 100000u);
    WCHAR name[260];
    DragQueryFileW(drop, 99999, name, 260);
    EXPECT_EQ(platform::utf16ToUtf8(name), names.back());
    CloseClipboard();
    EXPECT_EQ(xclipReads("text/uri-list"), list);
}

TEST_F(X11Transfers, WhatTheProgramServesInPiecesXclipReadsWhole) {
    // A reader that stops after the announcement holds nobody else up.
    std::string text;
    for (int i = 0; text.size() < (3u << 20); ++i) text += "line " + std::to_string(i) + " \u00e9\u2603\n";
    putOnClipboard(CF_UNICODETEXT, platform::clipboardText(text));
    StallingPeer stalled(display);
    ASSERT_TRUE(stalled.connected());
    stalled.readAndStall();
    ASSERT_TRUE(xtest::waitFor([&] { return stalled.announced.load(); }));
    EXPECT_EQ(xclipReads("UTF8_STRING"), text);

    const platform::IconImage picture = noise(700, 600);
    putOnClipboard(CF_DIB, platform::packedDibOf(picture));
    const std::string png = xclipReads("image/png");
    std::string error;
    const std::optional<platform::IconImage> decoded = platform::picturefile::decodeRaster(
        std::vector<std::uint8_t>(png.begin(), png.end()), platform::picturefile::Format::Png, &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->pixels, picture.pixels);
    EXPECT_EQ(xclipReads("image/bmp").size(), 14u + 40u + 700u * 600u * 4u);

    // A PNG the program put there as it is goes out unchanged.
    const std::vector<std::uint8_t> file = platform::picturefile::encodePng(picture);
    putOnClipboard(platform::pngClipboardFormat(), file);
    EXPECT_EQ(xclipReads("image/png"), std::string(file.begin(), file.end()));
}

// GTK hands a selection out in pieces of at most 256 KiB: 20,000 names (about 1 MB) come in
// several pieces, and are more than a command line holds, while a drag source on a loaded
// machine hands them over well inside the transfer's one deadline. A larger drop is measured by
// hand: LANTRIX_DROP_NAMES=100000 build/bin/platform_display_x11_data_tests
// --gtest_filter='X11FileDrop.*'.
TEST_F(X11FileDrop, ADropOfManyNamesArrivesWhole) {
    const char* asked = std::getenv("LANTRIX_DROP_NAMES");
    const int count = asked ? std::atoi(asked) : 20000;
    std::vector<std::string> names;
    std::string uris;
    for (int i = 0; i < count; ++i) {
        names.push_back("/tmp/dropped/picture number " + std::to_string(i) + ".png");
        std::string uri = platform::uriListFromFileNames({names.back()});
        uri.resize(uri.size() - 2);
        uris += uri + "\n";
    }
    ASSERT_GT(uris.size(), 3u * 256 * 1024) << "several pieces";
    files.push_back(tempPath("uris"));
    writeFile(files.back(), uris);
    dragFromGtk({"@" + files.back()});
    ASSERT_EQ(target.drops.size(), 1u);
    EXPECT_EQ(target.drops[0].size(), names.size());
    EXPECT_EQ(target.drops[0], names);
}

}  // namespace
