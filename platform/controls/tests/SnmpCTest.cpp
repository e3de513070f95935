// The SNMP control against a scripted peer (SnmpTestAgent.h) and against net-snmp's snmptrap.
#include "platform/controls/SnmpC.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/tests/SnmpTestAgent.h"
#include "platform/net/testing/LoopbackOnly.h"
#include "platform/net/WinsockErrors.h"
#include "platform/runtime/VbError.h"
#include "platform/win/MessageLoop.h"
#include "tools/devsim/testing/ChildProcess.h"

namespace {

using namespace std::chrono_literals;
using platform::SnmpC;
using platform::testing::SnmpTestAgent;
using platform::testing::SnmpTestBind;
using platform::testing::SnmpTestMessage;
using platform::testing::SnmpTestRequest;
using platform::testing::SnmpTestValue;

// Drives the control with hand-built datagrams on loopback and checks what it sends, raises,
// counts and refuses. A request goes from the control to the test agent, whose reply is sent back
// to the address the request came from. Replies and traps reach the test only while the message
// loop is pumped; the fixture's handlers then collect them in two vectors. Tests that expect
// silence pump for a short fixed time, since an ignored datagram gives no signal to wait for. The
// trap tests reuse the same fixture and send to the port the control reports as its listening
// port.
const std::string kColumn = ".1.3.6.1.4.1.21796.3.3.3.1.6";
const std::string kRow1 = kColumn + ".1";

// The arguments of one raised answer event. The fixture fills it by position, so the order of the
// fields has to stay that of the handler's arguments.
struct Answer {
    std::string senderIP;
    std::int32_t senderPort = 0;
    std::int32_t requestNumber = 0;
    std::int32_t errorIndex = 0;
    std::uint8_t errorStatus = 0;
    std::vector<std::string> oids;
    std::vector<std::uint8_t> types;
    std::vector<std::string> values;
};

// Gives each test its own agent and an active control already aimed at it. Both event handlers
// capture this fixture, so a test that replaces the control has to set the handlers it needs
// again.
class SnmpCTest : public ::testing::Test {
protected:
    // As the first member this is built before the agent and the control and destroyed after them,
    // so it is in place for as long as either exists.
    platform::testing::LoopbackOnly loopbackOnly;

    SnmpCTest() {
        control = std::make_unique<SnmpC>();
        control->setTrapPort(0);  // a free port: tests run in parallel
        // The agent's port is known only at run time, and the control takes its request port as
        // text. All addressing is set before the control is switched on.
        control->setRequestPort(std::to_string(agent.port()));
        control->setTargetIP("127.0.0.1");
        control->setActive(true);
        control->onReceivedSNMP = [this](const std::string& senderIP, std::int32_t senderPort,
                                         std::int32_t requestNumber, std::int32_t errorIndex, std::uint8_t errorStatus,
                                         const std::vector<std::string>& oids, const std::vector<std::uint8_t>& types,
                                         const std::vector<std::string>& values) {
            answers.push_back({senderIP, senderPort, requestNumber, errorIndex, errorStatus, oids, types, values});
        };
        control->onReceivedSNMPTrap = [this](platform::tTrapSNMP& trap) { traps.push_back(trap); };
    }

    // Sends a request and gives what the agent received.
    SnmpTestRequest ask(std::int32_t number, const std::string& oid = kColumn) {
        // The loop is not pumped between this call and the receive, so the request has to leave
        // during SNMPGetNext itself. Any answers stay unraised until the test pumps.
        control->SNMPGetNext(number, oid);
        auto request = agent.receive();
        // Throws because a fatal gtest assertion can only be used in a function returning void.
        // gtest reports the exception as a failure of the running test.
        if (!request) throw std::runtime_error("the agent got no request");
        return *request;
    }

    bool pumpUntil(const std::function<bool()>& done) {
        // Gives false when five seconds pass without the condition holding, so callers wrap it in
        // ASSERT_TRUE and stop before they index an empty vector.
        return platform::MessageLoop::pumpUntil(done, 5s) == platform::MessageLoop::WaitResult::Done;
    }
    // Returns as soon as enough answers are in, and surplus ones do not make it fail. A test that
    // must rule out extra answers pumps a while longer and compares the exact size.
    bool pumpUntilAnswers(std::size_t count) { return pumpUntil([&] { return answers.size() >= count; }); }
    // Long enough for a datagram on loopback to arrive and be handled.
    void pumpAWhile() { platform::MessageLoop::pumpUntil([] { return false; }, 100ms); }

    SnmpTestAgent agent;
    std::unique_ptr<SnmpC> control;
    std::vector<Answer> answers;
    std::vector<platform::tTrapSNMP> traps;
};

TEST_F(SnmpCTest, SendsOneGetNextAndRaisesItsAnswerWithTheCallersNumber) {
    const SnmpTestRequest request = ask(7);
    EXPECT_EQ(request.message.kind, platform::snmp::Message::Kind::Other);  // a get-next
    EXPECT_EQ(request.message.version, platform::snmp::kVersion1);
    EXPECT_EQ(request.message.community, "public");
    EXPECT_EQ(request.oid(), kColumn);
    // Two numbers are in play: the one in the datagram, chosen by the control, and the caller's 7.
    // The control has to map the first back to the second, which the check on requestNumber below
    // confirms.
    EXPECT_NE(request.message.requestId, 7) << "the control numbers its requests itself";
    // The request counts as outstanding from sending until its answer is raised, when the count
    // drops back to 0.
    EXPECT_EQ(control->OutstandingRequests(), 1u);

    agent.respond(request, {{kRow1, SnmpTestValue::integer(215)}});
    ASSERT_TRUE(pumpUntilAnswers(1));
    const Answer& answer = answers.at(0);
    EXPECT_EQ(answer.senderIP, "127.0.0.1");
    EXPECT_EQ(answer.senderPort, agent.port());
    EXPECT_EQ(answer.requestNumber, 7);
    EXPECT_EQ(answer.errorStatus, 0);
    EXPECT_EQ(answer.oids, std::vector<std::string>{kRow1});
    EXPECT_EQ(answer.values, std::vector<std::string>{"215"});
    EXPECT_EQ(answer.types, std::vector<std::uint8_t>{platform::snmp::type::Integer});
    EXPECT_EQ(control->OutstandingRequests(), 0u);
}

TEST_F(SnmpCTest, VersionAndCommunityAreSettings) {
    control->setVersion(SnmpC::snmpVersion2c);
    control->setCommunity("private-lab");
    const SnmpTestRequest request = ask(1, "1.3.6.1.4.1.21796.4.1.3.1.8");  // leading dot optional
    EXPECT_EQ(request.message.version, platform::snmp::kVersion2c);
    EXPECT_EQ(request.message.community, "private-lab");
    // The agent sees the leading dot although the caller left it out: both spellings encode to the
    // same identifier, and formatting adds the dot.
    EXPECT_EQ(request.oid(), ".1.3.6.1.4.1.21796.4.1.3.1.8");
    agent.respond(request, {{".1.3.6.1.4.1.21796.4.1.3.1.8.1", SnmpTestValue::integer(1)}});
    ASSERT_TRUE(pumpUntilAnswers(1));
    EXPECT_EQ(answers[0].values, std::vector<std::string>{"1"});
}

TEST_F(SnmpCTest, ValuesCrossAsTextsAsTheProgramComparesThem) {
    struct Case {
        const char* name;
        SnmpTestValue value;
        std::string text;
    };
    // Numbers come out in decimal without wrapping: the gauge stays 4294967295 rather than turning
    // into -1, and 0x123456789 gives 4886718345. Byte strings are kept as UTF-8 text where they
    // can be read as text, so the Windows-1252 byte BA becomes C2 BA, while six raw bytes become
    // hex pairs. The raw values pass an explicit length because a zero byte would otherwise end
    // the string.
    const std::vector<Case> cases = {
        {"negative integer", SnmpTestValue::integer(-185), "-185"},
        {"gauge above 2^31", SnmpTestValue::gauge(4294967295u), "4294967295"},
        {"counter64", SnmpTestValue::counter64(0x123456789ULL), "4886718345"},
        {"time ticks", SnmpTestValue::timeTicks(360000), "360000"},
        {"text", SnmpTestValue::octets("Server room"), "Server room"},
        {"empty text", SnmpTestValue::octets(""), ""},
        {"MAC written as text", SnmpTestValue::octets("02:4F:53:00:00:02"), "02:4F:53:00:00:02"},
        {"MAC sent as six bytes", SnmpTestValue::octets(std::string("\x02\x4f\x53\x00\x0a\xfe", 6)), "02:4F:53:00:0A:FE"},
        {"UTF-8 text", SnmpTestValue::octets("Temperatura \xc2\xba"), "Temperatura \xc2\xba"},
        {"Windows-1252 text", SnmpTestValue::octets("Temperatura \xba"), "Temperatura \xc2\xba"},
        {"IP address", SnmpTestValue::ipAddress(std::string("\x0a\x00\x00\xfe", 4)), "10.0.0.254"},
        {"object identifier", SnmpTestValue::objectIdentifier(".1.3.6.1.4.1.21796.3.3"), ".1.3.6.1.4.1.21796.3.3"},
        {"null", SnmpTestValue::null(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the wait below would be satisfied at once by the answer of the previous
        // case, and the old value would be compared.
        answers.clear();
        const SnmpTestRequest request = ask(5);
        agent.respond(request, {{kRow1, c.value}});
        ASSERT_TRUE(pumpUntilAnswers(1));
        EXPECT_EQ(answers[0].values.at(0), c.text);
    }
}

TEST_F(SnmpCTest, AnswersThatEndAColumnCarryANonZeroErrorStatus) {
    using platform::snmp::type::EndOfMibView;
    using platform::snmp::type::NoSuchInstance;
    using platform::snmp::type::NoSuchObject;
    struct Case {
        const char* name;
        bool version2c;
        std::vector<SnmpTestBind> binds;
        long agentStatus;
        std::uint8_t status;
    };
    const std::string asked = kRow1;  // the walk asks for the object after a row
    // A walk can stop on any non-zero status. The SNMPv2c exceptions arrive with agent status 0
    // and are raised as 2, the status an SNMPv1 agent sends at the end of its view. An identifier
    // that does not come after the asked one is raised as 5, which keeps a walk from circling. The
    // endOfMibView case repeats the asked identifier and still gives 2, so the exception takes
    // precedence over the order check. Moving on to the next column is no error; the caller has to
    // compare identifiers itself.
    const std::vector<Case> cases = {
        {"the next row", false, {{kColumn + ".2", SnmpTestValue::integer(1)}}, 0, 0},
        {"the next column", false, {{".1.3.6.1.4.1.21796.3.3.3.1.8.1", SnmpTestValue::integer(1)}}, 0, 0},
        {"agent's noSuchName (SNMPv1 end of view)", false, {{asked, SnmpTestValue::null()}}, 2, 2},
        {"agent's genErr", false, {{asked, SnmpTestValue::null()}}, 5, 5},
        {"endOfMibView", true, {{asked, SnmpTestValue::exception(EndOfMibView)}}, 0, 2},
        {"noSuchObject", true, {{kColumn + ".2", SnmpTestValue::exception(NoSuchObject)}}, 0, 2},
        {"noSuchInstance", true, {{kColumn + ".2", SnmpTestValue::exception(NoSuchInstance)}}, 0, 2},
        {"the same identifier again", false, {{asked, SnmpTestValue::integer(215)}}, 0, 5},
        {"an identifier that goes back", false, {{kColumn, SnmpTestValue::integer(215)}}, 0, 5},
        {"no object at all", false, {}, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        // The version is changed while the control stays active, and the next request has to use
        // it without switching off and on.
        control->setVersion(c.version2c ? SnmpC::snmpVersion2c : SnmpC::snmpVersion1);
        const SnmpTestRequest request = ask(9, asked);
        agent.respond(request, c.binds, c.agentStatus);
        ASSERT_TRUE(pumpUntilAnswers(1));
        EXPECT_EQ(answers[0].errorStatus, c.status);
    }
}

TEST_F(SnmpCTest, RaisesOnlyAnswersToItsOwnRequestsFromTheTargetOnce) {
    SnmpTestAgent otherPort;                   // same address, another port
    SnmpTestAgent otherAddress("127.0.0.2");  // another address
    struct Case {
        const char* name;
        std::function<void(const SnmpTestRequest&)> send;
    };
    // Builds a correct answer and lets the case alter one thing, so a refusal can only come from
    // that change. The two cases about the sender pass an empty change, and there only the sending
    // socket differs.
    const auto answerWith = [&](const SnmpTestRequest& request, auto change) {
        SnmpTestMessage answer = agent.answerTo(request, {{kRow1, SnmpTestValue::integer(1)}});
        change(answer);
        return answer.encode();
    };
    // Each case sends to the address the request came from, so the datagram does reach the
    // control's socket and has to be turned down there. The wrong version is 2c because the
    // control has not been moved from its default of version 1.
    const std::vector<Case> cases = {
        {"another request id",
         [&](const SnmpTestRequest& r) { agent.sendTo(r.from, answerWith(r, [](auto& a) { a.requestId += 1; })); }},
        {"from another port", [&](const SnmpTestRequest& r) { otherPort.sendTo(r.from, answerWith(r, [](auto&) {})); }},
        {"from another address", [&](const SnmpTestRequest& r) { otherAddress.sendTo(r.from, answerWith(r, [](auto&) {})); }},
        {"in another version",
         [&](const SnmpTestRequest& r) { agent.sendTo(r.from, answerWith(r, [](auto& a) { a.version = SNMP_VERSION_2c; })); }},
        {"not a response",
         [&](const SnmpTestRequest& r) { agent.sendTo(r.from, answerWith(r, [](auto& a) { a.command = SNMP_MSG_GET; })); }},
        {"no SNMP message", [&](const SnmpTestRequest& r) { agent.sendTo(r.from, {0x30, 0x03, 0x02, 0x01}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        const SnmpTestRequest request = ask(3);
        c.send(request);
        // Gives the bad datagram time to be read. Checking straight away would pass even if the
        // control were about to raise it.
        pumpAWhile();
        EXPECT_TRUE(answers.empty());
        // The real answer still comes through, once however often it arrives.
        agent.respond(request, {{kRow1, SnmpTestValue::integer(2)}});
        // The first copy settles the request, so the second no longer matches anything
        // outstanding. This also shows that the bad datagram before it did not use up the request.
        agent.respond(request, {{kRow1, SnmpTestValue::integer(2)}});
        ASSERT_TRUE(pumpUntilAnswers(1));
        pumpAWhile();
        EXPECT_EQ(answers.size(), 1u);
    }
}

TEST_F(SnmpCTest, ByteTotalsAreTheSizesOfTheDatagrams) {
    SnmpTestAgent stranger;
    for (int i = 1; i <= 5; ++i) {
        const SnmpTestRequest request = ask(i);
        // The texts are 10, 20, 30, 40 and 50 bytes long, so the answers differ in size and a
        // total built from a fixed size per answer would not match.
        agent.respond(request, {{kColumn + "." + std::to_string(i), SnmpTestValue::octets(std::string(i * 10, 'x'))}});
        stranger.sendTo(request.from, {0x01, 0x02, 0x03});  // received, though never raised
    }
    ASSERT_TRUE(pumpUntilAnswers(5));
    // The wait above ends with the fifth answer, but the stranger's last datagram was sent after
    // it and may still be unread.
    pumpAWhile();
    EXPECT_EQ(control->TotalSentBytes(), static_cast<double>(agent.bytesReceived));
    // Received bytes cover whatever reaches the request socket, including datagrams that are
    // refused. Trap bytes are a separate total and stay at 0 here.
    EXPECT_EQ(control->TotalReceivedBytes(), static_cast<double>(agent.bytesSent + stranger.bytesSent));
    EXPECT_EQ(control->TotalTrapBytes(), 0.0);
}

TEST_F(SnmpCTest, FailingRequestsRaiseTheControlsErrors) {
    // A way to spoil a working control, the identifier to ask for, and the error number expected
    // from the call.
    struct Case {
        const char* name;
        std::function<void(SnmpC&)> prepare;
        std::string oid;
        std::int32_t number;
    };
    // A bad port or target is accepted by its setter and reported only by the request. The port
    // has to be a number as a whole, so 16l is not read as 16, and it has to lie between 1 and
    // 65535. Bad identifiers and a control that is off count as a wrong call, while address
    // problems carry Winsock numbers.
    const std::vector<Case> cases = {
        {"switched off", [](SnmpC& c) { c.setActive(false); }, kColumn, platform::vberr::InvalidProcedureCall},
        {"port with letters", [](SnmpC& c) { c.setRequestPort("16l"); }, kColumn, platform::vberr::InvalidPropertyValue},
        {"port 0", [](SnmpC& c) { c.setRequestPort("0"); }, kColumn, platform::vberr::InvalidPropertyValue},
        {"port above 65535", [](SnmpC& c) { c.setRequestPort("65536"); }, kColumn, platform::vberr::InvalidPropertyValue},
        {"empty port", [](SnmpC& c) { c.setRequestPort(""); }, kColumn, platform::vberr::InvalidPropertyValue},
        {"identifier with letters", [](SnmpC&) {}, ".1.3.6.x", platform::vberr::InvalidProcedureCall},
        {"identifier with an empty arc", [](SnmpC&) {}, ".1.3..6", platform::vberr::InvalidProcedureCall},
        {"address outside loopback", [](SnmpC& c) { c.setTargetIP("10.1.2.3"); }, kColumn, WSAEACCES},
        {"no target", [](SnmpC& c) { c.setTargetIP(""); }, kColumn, WSAHOST_NOT_FOUND},
        {"unknown host", [](SnmpC& c) { c.setTargetIP("no-such-device.invalid"); }, kColumn, WSAHOST_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new control for each case keeps one spoiled setting from reaching the next.
        SnmpC failing;
        failing.setTrapPort(0);
        failing.setRequestPort(std::to_string(agent.port()));
        failing.setTargetIP("127.0.0.1");
        failing.setActive(true);
        // Stands outside the try block, so a setter that throws fails the test instead of passing
        // for the error of the request.
        c.prepare(failing);
        try {
            failing.SNMPGetNext(1, c.oid);
            ADD_FAILURE() << "no error";
        } catch (const platform::VbError& error) {
            EXPECT_EQ(error.number(), c.number);
            EXPECT_EQ(error.source(), "SnmpC");
        }
        EXPECT_EQ(failing.TotalSentBytes(), 0.0);
    }
    // Asked once after all the cases: a datagram from any of them would still be waiting in the
    // agent's socket.
    EXPECT_FALSE(agent.receive(50ms)) << "nothing was sent";
}

TEST_F(SnmpCTest, RequestPortReadsBackAsWrittenAndOffAndOnWorksOnTheNewPort) {
    const SnmpTestRequest old = ask(1);
    SnmpTestAgent moved;
    control->setActive(false);
    control->setRequestPort(std::to_string(moved.port()));
    EXPECT_EQ(control->RequestPort(), std::to_string(moved.port()));
    control->setActive(true);
    EXPECT_EQ(control->OutstandingRequests(), 0u) << "requests of before are forgotten";

    control->SNMPGetNext(2, kColumn);
    const auto request = moved.receive();
    ASSERT_TRUE(request);
    // The late answer to the old request is sent to the address of the new one, so that it reaches
    // the socket now in use. It must be ignored there, since its request was forgotten and its
    // sender is no longer the target port.
    agent.sendTo(request->from, agent.answerTo(old, {{kRow1, SnmpTestValue::integer(1)}}).encode());
    moved.respond(*request, {{kRow1, SnmpTestValue::integer(2)}});
    ASSERT_TRUE(pumpUntilAnswers(1));
    pumpAWhile();
    // Exactly one answer, and its number 2 shows that it belongs to the request made after the
    // switch.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].requestNumber, 2);
}

TEST_F(SnmpCTest, AnotherTargetForgetsWhatThePreviousOneStillOwes) {
    const SnmpTestRequest old = ask(1);
    control->setTargetIP("127.0.0.1");  // the same target: nothing is forgotten
    EXPECT_EQ(control->OutstandingRequests(), 1u);
    // Takes the same port on another loopback address, because only the target address changes and
    // the request port stays as it was.
    SnmpTestAgent next("127.0.0.2", agent.port());
    control->setTargetIP("127.0.0.2");
    // A change of target drops the outstanding requests at once, without switching off and on.
    // Setting the same address again, as above, must leave them alone.
    EXPECT_EQ(control->OutstandingRequests(), 0u);
    control->SNMPGetNext(2, kColumn);
    const auto request = next.receive();
    ASSERT_TRUE(request);
    agent.respond(old, {{kRow1, SnmpTestValue::integer(1)}});  // late
    next.respond(*request, {{kRow1, SnmpTestValue::integer(2)}});
    ASSERT_TRUE(pumpUntilAnswers(1));
    pumpAWhile();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].requestNumber, 2);
    EXPECT_EQ(answers[0].senderIP, "127.0.0.2");
}

TEST_F(SnmpCTest, AHandlerMayDestroyTheControlOrSwitchItOff) {
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<SnmpC>&)> handle;
    };
    const std::vector<Case> cases = {
        {"destroyed", [](std::unique_ptr<SnmpC>& c) { c.reset(); }},
        {"switched off", [](std::unique_ptr<SnmpC>& c) { c->setActive(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the fixture's control, which the first case destroys. The new one has no
        // handlers until the test sets one below.
        control = std::make_unique<SnmpC>();
        control->setActivetraps(false);
        control->setRequestPort(std::to_string(agent.port()));
        control->setTargetIP("127.0.0.1");
        control->setActive(true);
        const SnmpTestRequest first = ask(1);
        const SnmpTestRequest second = ask(2);
        agent.respond(first, {{kRow1, SnmpTestValue::integer(1)}});
        // Both answers are waiting before the loop runs, so the second is there to be read when
        // the handler of the first returns. The control must then neither use itself after being
        // destroyed nor go on raising after being switched off.
        agent.respond(second, {{kRow1, SnmpTestValue::integer(2)}});
        int raised = 0;
        control->onReceivedSNMP = [&](auto&&...) {
            // Counted before the case runs, because destroying the control can destroy this
            // handler and its captures with it. Nothing may be used after that call.
            ++raised;
            c.handle(control);
        };
        // The condition looks only at the counter, since the control may be gone by the time it is
        // evaluated.
        ASSERT_TRUE(pumpUntil([&] { return raised > 0; }));
        pumpAWhile();
        EXPECT_EQ(raised, 1) << "the second answer is not raised";
    }
}

TEST_F(SnmpCTest, AHostReachesTheMembersByDispatchId) {
    const platform::Ref<SnmpC> late = platform::makeObject<SnmpC>();
    platform::IDispatch& dispatch = *late;
    late->setActivetraps(false);
    letProperty(dispatch, SnmpC::DispId::RequestPort, std::to_string(agent.port()));
    letProperty(dispatch, SnmpC::DispId::TargetIP, std::string("127.0.0.1"));
    letProperty(dispatch, SnmpC::DispId::Active, true);
    EXPECT_EQ(getProperty(dispatch, SnmpC::DispId::RequestPort).toString(), std::to_string(agent.port()));
    EXPECT_TRUE(getProperty(dispatch, SnmpC::DispId::Active).toBool());

    // The arguments are in call order, number first. They are held in an array here so that the
    // test can look at them after the call.
    platform::Variant arguments[] = {std::int32_t{12}, kColumn};
    invoke(dispatch, SnmpC::DispId::SNMPGetNext, DISPATCH_METHOD, arguments);
    EXPECT_EQ(arguments[0].toLong(), 12) << "the arguments are left as they were";
    const auto request = agent.receive();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->oid(), kColumn);
    EXPECT_EQ(getProperty(dispatch, SnmpC::DispId::TotalSentBytes).toDouble(), static_cast<double>(request->size));
    EXPECT_EQ(getProperty(dispatch, SnmpC::DispId::TotalReceivedBytes).toDouble(), 0.0);
    EXPECT_EQ(getProperty(dispatch, SnmpC::DispId::TotalTrapBytes).toDouble(), 0.0);

    // The late-bound setter takes the text as it is, like the direct one. The error appears at the
    // request, with the same number and source as in a direct call.
    letProperty(dispatch, SnmpC::DispId::RequestPort, std::string("none"));
    try {
        callMethod(dispatch, SnmpC::DispId::SNMPGetNext, {std::int32_t{13}, kColumn});
        ADD_FAILURE() << "no error";
    } catch (const platform::VbError& error) {
        EXPECT_EQ(error.number(), platform::vberr::InvalidPropertyValue);
        EXPECT_EQ(error.source(), "SnmpC");
    }
}

// Traps, sent by net-snmp's own snmptrap.
class SnmpCTrapTest : public SnmpCTest {
protected:
    // The control was given trap port 0, so the port actually bound has to be asked for while it
    // is listening.
    std::string trapTarget() const { return "127.0.0.1:" + std::to_string(control->ListeningTrapPort()); }

    void sendTrap(const std::vector<std::string>& arguments) {
        // The MIB, configuration and persistent directories all point to /nonexistent, so the
        // net-snmp setup of the machine does not affect the command. Identifiers are therefore
        // given as numbers.
        std::vector<std::string> command{"snmptrap", "-On", "-M", "/nonexistent", "-m", ""};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const auto result = devsim::testing::runProgram(command, {}, 10s, {"SNMP_PERSISTENT_DIR=/nonexistent", "SNMPCONFPATH=/nonexistent"});
        // A fatal assertion ends only this helper, not the calling test, which then fails by
        // waiting in vain for the trap.
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }
    // Where a trap datagram sent by hand goes, and a version-1 trap of one sensor value.
    sockaddr_in trapAddress() const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        // Port and address go into the structure in network byte order.
        to.sin_port = htons(control->ListeningTrapPort());
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return to;
    }
    static SnmpTestMessage sensorTrap() {
        SnmpTestMessage trap;
        trap.command = SNMP_MSG_TRAP;
        trap.binds = {{".1.3.6.1.4.1.21796.3.3.3.1.6.1", SnmpTestValue::integer(1)}};
        return trap;
    }
};

TEST_F(SnmpCTrapTest, AVersion1TrapArrivesWithItsObjects) {
    ASSERT_TRUE(control->TrapsListening());
    // After the target come the enterprise, the agent address, the generic and specific numbers
    // and the uptime, then three arguments per object: identifier, type and value. Generic 6 means
    // enterprise-specific, which is what gives the specific number 1 its meaning.
    sendTrap({"-v1", "-c", "public", trapTarget(), ".1.3.6.1.4.1.21796.3.3", "127.0.0.1", "6", "1", "", ".1.3.6.1.4.1.21796.3.3.70.1.0",
              "s", "02:4F:53:00:00:02", ".1.3.6.1.4.1.21796.3.3.3.1.6.3", "i", "235"});
    ASSERT_TRUE(pumpUntil([&] { return !traps.empty(); }));
    const platform::tTrapSNMP& trap = traps[0];
    EXPECT_EQ(trap.SenderIP, "127.0.0.1");
    // The number as it stands in the message: 0 for SNMPv1, and 1 for SNMPv2c in the next test.
    EXPECT_EQ(trap.Version, 0);
    EXPECT_EQ(trap.Enterprise, ".1.3.6.1.4.1.21796.3.3");
    EXPECT_EQ(trap.GenericTrap, 6);
    EXPECT_EQ(trap.SpecificTrap, 1);
    ASSERT_EQ(trap.VarBinds.size(), 2u);
    EXPECT_EQ(trap.VarBinds[0].OID, ".1.3.6.1.4.1.21796.3.3.70.1.0");
    EXPECT_EQ(trap.VarBinds[0].Value, "02:4F:53:00:00:02");
    EXPECT_EQ(trap.VarBinds[1].OID, ".1.3.6.1.4.1.21796.3.3.3.1.6.3");
    EXPECT_EQ(trap.VarBinds[1].Value, "235");
}

TEST_F(SnmpCTrapTest, AVersion2cTrapArrivesWithItsObjects) {
    sendTrap({"-v2c", "-c", "public", trapTarget(), "", ".1.3.6.1.4.1.21796.3.4", ".1.3.6.1.4.1.21796.3.4.1.1.2.2", "i", "1"});
    ASSERT_TRUE(pumpUntil([&] { return !traps.empty(); }));
    const platform::tTrapSNMP& trap = traps[0];
    EXPECT_EQ(trap.Version, 1);
    ASSERT_EQ(trap.VarBinds.size(), 3u);  // sysUpTime.0, snmpTrapOID.0, then the device's object
    EXPECT_EQ(trap.VarBinds[1].OID, ".1.3.6.1.6.3.1.1.4.1.0");
    // SNMPv2c has no enterprise field in its header; the kind of trap travels as the value of the
    // second object, raised here as dotted text.
    EXPECT_EQ(trap.VarBinds[1].Value, ".1.3.6.1.4.1.21796.3.4");
    EXPECT_EQ(trap.VarBinds[2].OID, ".1.3.6.1.4.1.21796.3.4.1.1.2.2");
    EXPECT_EQ(trap.VarBinds[2].Value, "1");
}

TEST_F(SnmpCTrapTest, TrapsOfAnotherCommunityAreCountedButNotRaised) {
    SnmpTestAgent sender;
    const sockaddr_in to = trapAddress();
    SnmpTestMessage trap = sensorTrap();
    trap.community = "guessed";
    sender.sendTo(to, trap.encode());
    sender.sendTo(to, {0x30, 0x00});  // no SNMP message
    trap.community = "public";
    // The acceptable trap goes last, so its arrival is the sign to check that the two before it
    // were not raised. Those two make up the refused count of 2, while the byte total covers all
    // three.
    sender.sendTo(to, trap.encode());
    ASSERT_TRUE(pumpUntil([&] { return !traps.empty(); }));
    pumpAWhile();
    EXPECT_EQ(traps.size(), 1u);
    EXPECT_EQ(control->TotalTrapBytes(), static_cast<double>(sender.bytesSent));
    EXPECT_EQ(control->TotalReceivedBytes(), 0.0);
    EXPECT_EQ(control->TotalTrapsRefused(), 2.0);
    EXPECT_EQ(control->TotalTrapsDropped(), 0.0);
}

// A burst larger than the receive queue loses datagrams in the kernel before the control can
// read them: they are counted, so every datagram sent is either taken or counted as dropped.
TEST_F(SnmpCTrapTest, DatagramsTheKernelDropsAreCounted) {
    SnmpTestAgent sender;
    const sockaddr_in to = trapAddress();
    const std::vector<std::uint8_t> datagram = sensorTrap().encode();
    // Sent while the loop does not read: more than the enlarged queue holds.
    constexpr int kBurst = 30000;
    for (int n = 0; n < kBurst; ++n) sender.sendTo(to, datagram);
    const auto accounted = [&] {
        return static_cast<double>(traps.size()) + control->TotalTrapsDropped() >= kBurst;
    };
    // Waits up to 60 seconds instead of the fixture's five, as thousands of traps have to be read
    // and raised.
    EXPECT_EQ(platform::MessageLoop::pumpUntil(accounted, 60s), platform::MessageLoop::WaitResult::Done);
    pumpAWhile();
    // Guards the test itself: if nothing were dropped, the sum below would hold without the drop
    // count having been tried.
    EXPECT_GT(control->TotalTrapsDropped(), 0.0) << "the queue held the whole burst";
    // The wait accepts a sum above the burst, so equality is checked separately to catch a
    // datagram counted twice. For example, 22000 raised and 8000 dropped make 30000.
    EXPECT_EQ(static_cast<double>(traps.size()) + control->TotalTrapsDropped(), static_cast<double>(kBurst));
    EXPECT_EQ(control->TotalTrapsRefused(), 0.0);
    platform::IDispatch& dispatch = *control;
    EXPECT_EQ(getProperty(dispatch, SnmpC::DispId::TotalTrapsDropped).toDouble(), control->TotalTrapsDropped());
    // Off and on again: the count goes on.
    const double dropped = control->TotalTrapsDropped();
    control->setActive(false);
    control->setActive(true);
    // The total belongs to the control and not to one period of listening, so closing and
    // reopening must neither reset it nor add the old drops again.
    EXPECT_EQ(control->TotalTrapsDropped(), dropped);
}

TEST_F(SnmpCTrapTest, ATrapPortInUseLeavesRequestsWorking) {
    // Bound to all addresses, so the port is taken whichever local address the control tries for
    // its traps.
    SnmpTestAgent holder("0.0.0.0");
    SnmpC second;
    second.setTrapPort(holder.port());
    second.setRequestPort(std::to_string(agent.port()));
    second.setTargetIP("127.0.0.1");
    second.setActive(true);
    // Failing to get the trap port raises no error and leaves the control active; TrapsListening
    // is the way to find out.
    EXPECT_TRUE(second.Active());
    EXPECT_FALSE(second.TrapsListening());
    second.SNMPGetNext(1, kColumn);
    EXPECT_TRUE(agent.receive());

    SnmpC withoutTraps;
    // Port 0 can always be given a free port, so not listening here is due to the traps switch and
    // not to a port in use.
    withoutTraps.setTrapPort(0);
    withoutTraps.setActivetraps(false);
    withoutTraps.setActive(true);
    EXPECT_FALSE(withoutTraps.TrapsListening());
}

}  // namespace
