// The web browser stand-in and the page opener: which addresses are opened, that tests only
// record them, and what a started opener really receives (an argument vector, no shell, none of
// the program's files, a session of its own), seen by a python3 opener of the test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/controls/WebBrowser.h"
#include "platform/controls/WebPageOpener.h"
#include "platform/runtime/VbError.h"
#include "platform/runtime/tests/RunProgram.h"
#include "platform/runtime/tests/TempFolder.h"

namespace platform {
namespace {

class WebPageTest : public ::testing::Test {
protected:
    void SetUp() override { clearRecordedWebPages(); }
    void TearDown() override {
        setWebPageOpener(std::nullopt);
        clearRecordedWebPages();
    }
};

TEST_F(WebPageTest, OnlyPlainHttpAddressesAreOpenable) {
    const struct {
        const char* name;
        std::string url;
        bool openable;
    } cases[] = {
        {"device page", "http://127.0.0.2:80", true},
        {"host name with path", "http://device.example/setup.xml?x=1", true},
        {"shell characters stay text", "http://a;b|c`d`$(e)", true},
        {"empty", "", false},
        {"prefix only", "http://", false},
        {"secure scheme", "https://127.0.0.2", false},
        {"upper-case scheme", "HTTP://127.0.0.2", false},
        {"file", "file:///etc/passwd", false},
        {"script", "javascript:alert(1)", false},
        {"option", "--help", false},
        {"blank", "http://a b", false},
        {"line feed", "http://a\nb", false},
        {"tab", "http://a\tb", false},
        {"delete", "http://a\x7F", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isOpenableWebPage(c.url), c.openable) << c.name;
}

TEST_F(WebPageTest, TestsRecordThePagesInsteadOfOpeningThem) {
    EXPECT_TRUE(openWebPage("http://127.0.0.2:8080"));
    EXPECT_FALSE(openWebPage("https://127.0.0.2"));
    EXPECT_EQ(recordedWebPages(), std::vector<std::string>{"http://127.0.0.2:8080"});
}

TEST_F(WebPageTest, TheBrowserOpensItsPageOnceWhenVisible) {
    const Ref<WebBrowser> browser = makeObject<WebBrowser>();
    IDispatch& late = *browser;
    callMethod(late, WebBrowser::DispId::Navigate2, {std::string("http://127.0.0.3:80")});
    EXPECT_TRUE(recordedWebPages().empty()) << "navigated, not yet visible";
    letProperty(late, WebBrowser::DispId::Visible, true);
    letProperty(late, WebBrowser::DispId::Visible, true);
    EXPECT_TRUE(getProperty(late, WebBrowser::DispId::Visible).toBool());
    EXPECT_EQ(recordedWebPages(), std::vector<std::string>{"http://127.0.0.3:80"});

    // Visible first: the next address opens at once.
    callMethod(late, WebBrowser::DispId::Navigate2, {std::string("http://127.0.0.4:80")});
    EXPECT_EQ(recordedWebPages().size(), 2u);
}

TEST_F(WebPageTest, TheBrowserRefusesOtherAddresses) {
    const Ref<WebBrowser> browser = makeObject<WebBrowser>();
    IDispatch& late = *browser;
    for (const char* url : {"file:///etc/passwd", "https://127.0.0.2", "http://a b"}) {
        try {
            callMethod(late, WebBrowser::DispId::Navigate2, {std::string(url)});
            ADD_FAILURE() << url << " was taken";
        } catch (const VbError& error) {
            EXPECT_EQ(error.number(), vberr::InvalidProcedureCall) << url;
        }
    }
    letProperty(late, WebBrowser::DispId::Visible, true);
    EXPECT_TRUE(recordedWebPages().empty());
}

TEST_F(WebPageTest, AnOpenerThatCannotStartIsAnError) {
    setWebPageOpener(std::vector<std::string>{"/nonexistent/lantrix-opener"});
    EXPECT_FALSE(openWebPage("http://127.0.0.2"));
    const Ref<WebBrowser> browser = makeObject<WebBrowser>();
    callMethod(*browser, WebBrowser::DispId::Navigate2, {std::string("http://127.0.0.2")});
    try {
        letProperty(*browser, WebBrowser::DispId::Visible, true);
        ADD_FAILURE() << "no error";
    } catch (const VbError& error) {
        EXPECT_EQ(error.number(), vberr::AutomationError);
    }
}

// The opener: writes its arguments, its open descriptors and whether it leads its own session.
constexpr const char* kRecordingOpener = R"(
import json, os, sys
out = sys.argv[1]
fds = sorted(int(x) for x in os.listdir('/proc/self/fd'))
with open(out + '.tmp', 'w') as f:
    json.dump({'args': sys.argv[2:], 'fds': fds, 'session': os.getsid(0) == os.getpid()}, f)
os.rename(out + '.tmp', out)
)";

TEST_F(WebPageTest, TheOpenerGetsTheAddressAsOneArgumentWithoutAShell) {
    testing::TempFolder folder;
    const std::string report = folder.file("opener.json");
    const std::string marker = folder.file("shell-ran");
    // A descriptor of the program that the opener must not get.
    const int kept = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(kept, 0);
    ASSERT_EQ(::dup2(kept, 100), 100);

    setWebPageOpener(std::vector<std::string>{"python3", "-c", kRecordingOpener, report});
    const std::string url = "http://127.0.0.2:80/;touch${IFS}" + marker + "`touch${IFS}" + marker + "`";
    ASSERT_TRUE(openWebPage(url));

    // The opener is an outside process: wait (bounded) for its report.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(report) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::close(100);
    ::close(kept);
    ASSERT_TRUE(std::filesystem::exists(report));
    const nlohmann::json got = nlohmann::json::parse(std::ifstream(report));
    EXPECT_EQ(got["args"], nlohmann::json::array({url}));
    EXPECT_FALSE(std::filesystem::exists(marker)) << "a shell ran the address";
    for (const int fd : got["fds"]) EXPECT_NE(fd, 100) << "the program's descriptor reached the opener";
    EXPECT_TRUE(got["session"].get<bool>());
    EXPECT_EQ(recordedWebPages(), std::vector<std::string>{url});
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// The desktop's opener that a page goes to outside tests is there (scripts/setup.sh installs
// xdg-utils): without it "Open in the Web Browser" would open nothing.
TEST(DesktopOpener, XdgOpenIsInstalled) {
    const auto run = testing::runProgram({"xdg-open", "--version"});
    EXPECT_EQ(run.status, 0) << "xdg-open: " << run.output;
    EXPECT_NE(run.output.find("xdg-open"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace platform
