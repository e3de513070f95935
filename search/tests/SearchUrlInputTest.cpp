// Adding a device by URL against a scripted web server: the URL forms (prefix typed or not, a
// port or not), Vessik limits from values.xml (missing limits, entries without an ID, a second
// reading), and documents a device should never send: entity declarations, an external DTD, a
// huge body, a document cut in the middle, a server that never answers. Each gives its message,
// adds nothing and leaves both windows enabled; a prefixed root is read as the plain one.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/StoredLists.h"
#include "httpclient/tests/LoopbackPeer.h"
#include "platform/net/testing/LoopbackOnly.h"
#include "platform/win/AdvanceAndPump.h"
#include "search/tests/SearchDialogSupport.h"

namespace lantrix {
namespace {

using namespace std::chrono_literals;
using nerith::testing::LoopbackPeer;
using testing::SearchDialogTest;

const std::string kHead = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n";

std::string agent(int model, const std::string& mac) {
    return "<Agent><Model>" + std::to_string(model) + "</Model><MAC>" + mac +
           "</MAC><DeviceName>Scripted</DeviceName><Version>1.2</Version></Agent>";
}

// A Vessik values document with the given sensor entries.
std::string vessikValues(const std::string& entries) {
    return kHead + "<Root>" + agent(33, "02:4F:53:00:00:77") + "<SenSet>" + entries + "</SenSet></Root>";
}

class SearchUrlInputTest : public SearchDialogTest {
protected:
    platform::testing::LoopbackOnly loopbackOnly;

    // Types the URL and presses Add; the download and the antenna run to their end (the server
    // is served by this thread's loop, so time moves only when nothing else can happen).
    void add(const std::string& url) {
        platform::letProperty(dialog.txtURL.object(), tessary::textid::Text, platform::Variant(url));
        const platform::AdvanceWhileIdle idle;
        dialog.cmdConectar_Click();
        platform::advanceAndPump(300ms);
    }
    std::string port() const { return std::to_string(server.port()); }
    // Opens the dialog and lets the opening's search (refused: no search key here) end.
    void openIdle() {
        open();
        platform::advanceAndPump(300ms);
    }

    LoopbackPeer server;
    platform::net::ScopedHostResolver online{platform::net::fixedHostResolver({"127.0.0.1", "192.0.2.10"}), "workstation"};
};

TEST_F(SearchUrlInputTest, TheUrlMayCarryThePrefixAndThePort) {
    openIdle();
    server.answer(kHead + "<Root>" + agent(10, "02:4F:53:00:00:70") + "<SnmpAccess/></Root>");
    add("127.0.0.1:" + port());
    EXPECT_NE(server.request().find("GET /setup.xml HTTP/1.0"), std::string::npos) << "values.xml, then setup.xml";
    ASSERT_NE(VerificarSeJaExisteNaLista("02:4F:53:00:00:70"), 0);
    const tDispositivo& d = gDevices[static_cast<std::size_t>(VerificarSeJaExisteNaLista("02:4F:53:00:00:70"))];
    EXPECT_EQ(d.IP, "127.0.0.1");
    EXPECT_EQ(d.Porta, server.port());
    EXPECT_TRUE(d.Remoto);
    EXPECT_FALSE(d.Activo);
    EXPECT_EQ(d.Firmware, "1.2");
    EXPECT_EQ(text(dialog.txtURL), "");

    // Typed with the prefix and a lower-case MAC of the same device: nothing more is added.
    server.answer(kHead + "<Root>" + agent(10, "02:4f:53:00:00:70") + "<SnmpAccess/></Root>");
    add("HTTP://127.0.0.1:" + port() + "/");
    EXPECT_EQ(grid().RowCount(), 1);
    EXPECT_FALSE(dialog.lblURLnotValid.Visible());

    // A port past 16 bits is no port: it reaches no device, not even the one 65536 below it.
    const std::size_t connections = server.connections();
    add("127.0.0.1:" + std::to_string(65536 + server.port()));
    EXPECT_EQ(server.connections(), connections);
    EXPECT_EQ(dialog.lblURLnotValid.Caption(), "( Device not accessible or the URL not valid )");
}

// Add shows "Connecting to the device..." while it reads; the next antenna tick clears it. (A
// device that is added selects its row, which empties the status line at once: this one is not.)
TEST_F(SearchUrlInputTest, AddSaysItIsConnecting) {
    openIdle();
    server.answer(std::string("HTTP/1.0 404 Not Found\r\n\r\n"));
    setText(dialog.txtURL, "127.0.0.1:" + port());
    {
        const platform::AdvanceWhileIdle idle;
        dialog.cmdConectar_Click();
    }
    EXPECT_EQ(dialog.lblEstado.Caption(), "Connecting to the device...");
    EXPECT_EQ(dialog.lblEstado.ForeColor(), frmPesquisaDispositivos::kAzulEstado);
    EXPECT_TRUE(dialog.Enabled()) << "a failed add gives the windows back at once";
    platform::advanceAndPump(300ms);
    EXPECT_EQ(dialog.lblEstado.Caption(), "");
}

// A device's name and version are cut to the widths of its own setup record (99 and 11
// characters), between characters: before, a name of a million bytes was added and saved whole.
TEST_F(SearchUrlInputTest, TheNameAndVersionOfADocumentAreBounded) {
    openIdle();
    std::string accented;
    for (int i = 0; i < 150; ++i) accented += "\xC3\xA9";  // é
    const struct {
        const char* name;
        const char* mac;
        std::string deviceName;
        std::string version;
        std::string keptName;
        std::string keptVersion;
    } cases[] = {
        {"a name of a million bytes", "02:4F:53:00:00:74", std::string(1000019, 'n'), "1.2.3-beta-and-more",
         std::string(99, 'n'), "1.2.3-beta-"},
        {"two-byte characters", "02:4F:53:00:00:75", accented, "\xC3\xA9\xC3\xA9", accented.substr(0, 2 * 99),
         "\xC3\xA9\xC3\xA9"},
        {"short texts stay whole", "02:4F:53:00:00:76", "Cold store", "1.2", "Cold store", "1.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.answer(kHead + "<Root><Agent><Model>10</Model><MAC>" + c.mac + "</MAC><DeviceName>" + c.deviceName +
                      "</DeviceName><Version>" + c.version + "</Version></Agent><SnmpAccess/></Root>");
        add("127.0.0.1:" + port());
        const std::int16_t index = VerificarSeJaExisteNaLista(c.mac);
        ASSERT_NE(index, 0);
        const tDispositivo& d = gDevices[static_cast<std::size_t>(index)];
        EXPECT_EQ(d.Nome, c.keptName);
        EXPECT_EQ(d.Firmware, c.keptVersion);
        gDevices[static_cast<std::size_t>(index)].Activo = true;
    }
    // What the settings file keeps is as short: no line is longer than a key and a cut name.
    GuardarDispositivosNoINI();
    const std::string saved = readSettingsFile();
    EXPECT_NE(saved.find("D1_Name=" + std::string(99, 'n') + "\r\n"), std::string::npos);
    EXPECT_NE(saved.find("D1_Firmware=1.2.3-beta-\r\n"), std::string::npos);
    std::size_t longest = 0;
    for (std::size_t at = 0, end; at < saved.size(); at = end + 1) {
        end = std::min(saved.find('\n', at), saved.size());
        longest = std::max(longest, end - at);
    }
    EXPECT_LT(longest, 120u);
}

// The HTTP object of the last download is held until the dialog goes, not after.
TEST_F(SearchUrlInputTest, TheHttpObjectGoesWithTheDialog) {
    openIdle();
    server.answer(kHead + "<Root>" + agent(10, "02:4F:53:00:00:78") + "<SnmpAccess/></Root>");
    add("127.0.0.1:" + port());
    EXPECT_TRUE(dialog.objectoHttp());
    close();
    EXPECT_FALSE(dialog.objectoHttp());
}

TEST_F(SearchUrlInputTest, VessikLimitsComeFromTheValuesDocument) {
    openIdle();
    server.answer(vessikValues("<Entry><ID>1</ID><Min>-5,5</Min><Max>40.5</Max></Entry>"
                               "<Entry><ID>2</ID><Max>80</Max></Entry>"
                               "<Entry><ID>3</ID><Min>1</Min></Entry>"
                               "<Entry><Min>1</Min><Max>2</Max></Entry>"
                               "<Entry><ID></ID><Max>2</Max></Entry>"));
    add("127.0.0.1:" + port());
    EXPECT_EQ(server.request().find("setup.xml"), std::string::npos) << "a Vessik device needs no setup.xml";
    ASSERT_NE(VerificarSeJaExisteNaLista("02:4F:53:00:00:77"), 0);
    ASSERT_EQ(gMaxMinVessik.upperBound(), 3u) << "entries without an ID are left out";
    const struct {
        const char* id;
        double max;
        double min;
    } expected[] = {{"1", 40.5, -5.5}, {"2", 80, -999.9}, {"3", 999.9, 1}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(gMaxMinVessik[i + 1].ID, expected[i].id);
        EXPECT_DOUBLE_EQ(gMaxMinVessik[i + 1].Max, expected[i].max) << expected[i].id;
        EXPECT_DOUBLE_EQ(gMaxMinVessik[i + 1].Min, expected[i].min) << expected[i].id;
    }
    // A second reading replaces the limits of the same sensors.
    server.answer(vessikValues("<Entry><ID>1</ID><Min>0</Min><Max>30</Max></Entry>"));
    add("127.0.0.1:" + port());
    EXPECT_EQ(gMaxMinVessik.upperBound(), 3u);
    EXPECT_DOUBLE_EQ(gMaxMinVessik[1].Max, 30);
}

TEST_F(SearchUrlInputTest, DocumentsADeviceShouldNeverSendAddNothing) {
    openIdle();
    const std::string values = "<Root>" + agent(10, "02:4F:53:00:00:71") + "</Root>";
    const struct {
        const char* name;
        LoopbackPeer::Answer answer;
        const char* message;
    } cases[] = {
        {"entity declarations",
         {{kHead + "<!DOCTYPE Root [<!ENTITY e \"02:4F:53:00:00:71\">]><Root>" + agent(10, "&e;") +
           "<SnmpAccess/></Root>"}},
         "( device doesn't support SNMP )"},
        {"an external DTD",
         {{kHead + "<!DOCTYPE Root SYSTEM \"http://127.0.0.1:1/root.dtd\"><Root>" + agent(10, "02:4F:53:00:00:71") +
           "<SnmpAccess/></Root>"}},
         "( device doesn't support SNMP )"},
        // Past the web client's cap for a body kept in memory: the download fails.
        {"a 100 MB body", {{kHead + "<Root>" + std::string(100 * 1024 * 1024, ' ') + "</Root>"}},
         "( Device not accessible or the URL not valid )"},
        // Downloaded, but past the XML reader's cap: not read.
        {"a 5 MB body", {{kHead + "<Root>" + agent(10, "02:4F:53:00:00:71") + std::string(5 * 1024 * 1024, ' ') +
                          "<SnmpAccess/></Root>"}},
         "( device doesn't support SNMP )"},
        {"a document cut in the middle", {{kHead + values.substr(0, values.size() / 2)}},
         "( device doesn't support SNMP )"},
        {"a server that never answers", {{}, false}, "( Device not accessible or the URL not valid )"},
        {"not found", {{"HTTP/1.0 404 Not Found\r\n\r\n"}}, "( Device not accessible or the URL not valid )"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.answer(c.answer);
        add("127.0.0.1:" + port());
        EXPECT_TRUE(dialog.lblURLnotValid.Visible());
        EXPECT_EQ(dialog.lblURLnotValid.Caption(), c.message);
        EXPECT_EQ(VerificarSeJaExisteNaLista("02:4F:53:00:00:71"), 0);
        EXPECT_EQ(grid().RowCount(), 0);
        EXPECT_TRUE(form.Enabled());
        EXPECT_TRUE(dialog.Enabled());
    }
}

TEST_F(SearchUrlInputTest, APrefixedRootIsReadAsThePlainOne) {
    openIdle();
    server.answer(kHead + "<val:Root xmlns:val=\"urn:ostrel:values\">" + agent(10, "02:4F:53:00:00:72") +
                  "<SnmpAccess/></val:Root>");
    add("127.0.0.1:" + port());
    EXPECT_NE(VerificarSeJaExisteNaLista("02:4F:53:00:00:72"), 0);
    EXPECT_FALSE(dialog.lblURLnotValid.Visible());
}

TEST_F(SearchUrlInputTest, OffTheNetworkAddSaysSo) {
    platform::net::ScopedHostResolver offline(platform::net::fixedHostResolver({"127.0.0.1"}), "workstation");
    openIdle();
    platform::forms::MsgBoxHook ok({platform::forms::vbOK});
    add("127.0.0.1:" + port());
    ASSERT_EQ(ok.calls().size(), 1u);
    EXPECT_EQ(ok.calls()[0].prompt, "Network Error");
    EXPECT_EQ(server.connections(), 0u);
    EXPECT_TRUE(dialog.Enabled());
}

}  // namespace
}  // namespace lantrix
