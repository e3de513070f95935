// The XML engine's requests as they appear on the wire, recorded by a peer on loopback: the
// values GET never carries credentials, the setup GET carries the GET user's, a POST carries the
// POST user's with the Content-Length of its filtered body, and the manager POST names the
// destination with the community of the settings file. Answers that are no whole HTTP answer are
// no document, and their failure carries no stale system text.
#include <gtest/gtest.h>

#include <string>

#include "deviceaccess/QvXmlEngine.h"
#include "deviceaccess/tests/RecordingPeer.h"
#include "deviceaccess/tests/XmlEngineTestSupport.h"

namespace ventrel::testing {
namespace {

class XmlEngineWire : public EngineTest {
protected:
    // A module on the peer with a GET user and a POST user.
    int openOnPeer() {
        qvxml_settings settings = recorder.settings();
        const int id = qvxml_open("127.0.0.1", peer.port(), &settings, &recorder);
        EXPECT_GT(id, 0);
        EXPECT_EQ(qvxml_authenticate_get(id, "reader", "r&d"), 0);
        EXPECT_EQ(qvxml_authenticate_set(id, "admin", "s3cret:x"), 0);
        EXPECT_EQ(qvxml_wait_finish(id, QVXML_FINISH_RUNNING, 5), 0);
        return id;
    }
    // The request the peer records for one request of the module that finishes as `kind`.
    std::string exchange(int id, int (*request)(int), int kind) {
        const std::size_t before = peer.requests().size();
        EXPECT_EQ(request(id), 0);
        EXPECT_EQ(qvxml_wait_finish(id, kind, 30), 0);
        EXPECT_TRUE(peer.waitFor(before + 1));
        return peer.requests().back();
    }

    RecordingPeer peer{"HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n<?xml version=\"1.0\"?><Root></Root>"};
};

// "Authorization: Basic" with the Base64 of user ":" password.
std::string authorization(const std::string& base64) { return "Authorization: Basic " + base64 + "\r\n"; }

TEST_F(XmlEngineWire, GetsCarryOnlyTheSetupUser) {
    const int id = openOnPeer();
    EXPECT_EQ(exchange(id, &qvxml_get_values, QVXML_FINISH_VALUES), "GET /values.xml HTTP/1.0\r\n\r\n");
    EXPECT_EQ(exchange(id, &qvxml_get_setup, QVXML_FINISH_SETUP),
              "GET /setup.xml HTTP/1.0\r\n" + authorization("cmVhZGVyOnImZA==") + "\r\n");
}

TEST_F(XmlEngineWire, APostCarriesThePostUserAndTheLengthOfItsFilteredBody) {
    const int id = openOnPeer();
    const std::string text =
        "<Root><SenSet><Entry><ID>7</ID><Name>Caf\xC3\xA9 &amp; &lt;bar&gt;</Name><Idx>2</Idx></Entry></SenSet>"
        "<Network><IPAddr>10.0.0.1</IPAddr><Name>lab</Name></Network></Root>";
    const std::size_t before = peer.requests().size();
    ASSERT_EQ(qvxml_send_setup_xml(id, text.c_str(), static_cast<int>(text.size())), 0);
    ASSERT_EQ(qvxml_wait_finish(id, QVXML_FINISH_POST, 30), 0);
    ASSERT_TRUE(peer.waitFor(before + 1));
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<Root><SenSet><Entry>\n<Idx>2</Idx><ID>7</ID><Name>Caf\xC3\xA9 &amp; &lt;bar&gt;</Name></Entry></SenSet>"
        "<Network><Name>lab</Name></Network></Root>";
    EXPECT_EQ(peer.requests().back(), "POST /setup.xml HTTP/1.0\r\n" + authorization("YWRtaW46czNjcmV0Ong=") +
                                          "Content-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) +
                                          "\r\n\r\n" + body);
}

TEST_F(XmlEngineWire, TheManagerPostNamesTheDestination) {
    const int id = openOnPeer();
    const std::size_t before = peer.requests().size();
    ASSERT_EQ(qvxml_set_snmp_manager(id, "127.0.0.9", 1162), 0);
    ASSERT_EQ(qvxml_wait_finish(id, QVXML_FINISH_POST, 30), 0);
    ASSERT_TRUE(peer.waitFor(before + 1));
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root>\n<SnmpTraps>\n<Entry>\n<Idx>1</Idx>\n<Community>public</Community>\n"
        "<IPaddr>127.0.0.9</IPaddr>\n<Port>1162</Port>\n<E>1</E>\n</Entry>\n</SnmpTraps>\n</Root>";
    EXPECT_EQ(peer.requests().back(), "POST /setup.xml HTTP/1.0\r\n" + authorization("YWRtaW46czNjcmV0Ong=") +
                                          "Content-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) +
                                          "\r\n\r\n" + body);
}

TEST_F(XmlEngineWire, AnAnswerThatIsNoWholeAnswerIsNoDocument) {
    const std::string document = "<?xml version=\"1.0\"?><Root></Root>";
    const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: ";
    const struct {
        const char* name;
        std::string answer;
        int code;
    } cases[] = {
        {"no head", document, QV_ERR_XML_NOT_VALID},
        {"a head without its end", "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n", QV_ERR_XML_NOT_VALID},
        {"a body cut short of its length", head + "100\r\n\r\n" + document, QV_ERR_XML_NOT_VALID},
        {"bytes past the length are left out", head + std::to_string(document.size()) + "\r\n\r\n" + document + "junk", 0},
    };
    int (*const post)(int) = [](int id) { return qvxml_set_snmp_manager(id, "127.0.0.9", 1162); };
    const int id = openOnPeer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.setAnswer(c.answer);
        for (const auto& [request, kind] : {std::pair{&qvxml_get_values, QVXML_FINISH_VALUES}, std::pair{post, QVXML_FINISH_POST}}) {
            exchange(id, request, kind);
            qv_last_error error{};
            qvxml_error(id, &error);
            EXPECT_EQ(error.sdk_code, c.code);
            if (c.code != 0) {
                EXPECT_EQ(error.sys_code, 0) << "no system call failed";
            }
        }
    }
}

}  // namespace
}  // namespace ventrel::testing
