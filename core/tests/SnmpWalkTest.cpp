// The SNMP table walk against a scripted agent: column order, request count, what each column
// stores, the answers that end a column or the walk, the fail-safe and stale answers.
#include "core/SnmpWalk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TrafficCounters.h"
#include "core/tests/SnmpWalkSupport.h"
#include "platform/win/AdvanceAndPump.h"

namespace lantrix {
namespace {

using namespace std::chrono_literals;
using testing::TableAgent;
using Value = TableAgent::Value;

// Each test fills a scripted agent with rows, starts a walk towards it and lets serveWalk answer
// the get-next requests one by one until the walk-ended callback has fired. The outcome is then
// read from the global tables gLeituraSensores, gLeituraEntradas and gLeituraSaidas, while
// agent.datagramsReceived shows how many requests it took. Rows and failing columns must be
// scripted before the answers are served, and startWalk resets the answer and end counters. Tests
// of the fail-safe stop serving and move the virtual clock instead.
const std::string kHalcyr = ".1.3.6.1.4.1.21796.3.3.";
const std::string kTarvos = ".1.3.6.1.4.1.21796.3.4.";
const std::string kVessik = ".1.3.6.1.4.1.21796.4.1.";

class SnmpWalkTest : public testing::WalkTest {
protected:
    // The base class creates the control, so it has to run first; only then can requests be
    // directed to the port the agent listens on.
    void SetUp() override {
        WalkTest::SetUp();
        control->setRequestPort(std::to_string(agent.port()));
    }

    // Answers every request until the walk ends; false when a request went unanswered by
    // the script (a silent column), leaving the walk waiting.
    bool serveWalk() {
        while (walksEnded == 0) {
            // Waits for whichever comes first, a request or the end of the walk. The limit is real
            // time and leaves the virtual clock, and with it the fail-safe, untouched.
            if (!testing::pumpUntilReal([&] { return walksEnded > 0 || agent.pending(); }, 5s)) return false;
            if (walksEnded > 0) break;
            // The agent appends each identifier to asked before deciding whether to answer, so the
            // old size is the index of the request about to be handled, even when its column is
            // silent.
            const std::size_t before = agent.asked.size();
            agent.answerNext();
            const std::string& oid = agent.asked.at(before);
            // The same prefix test as the agent's. Returning at once leaves the request
            // outstanding, so the caller can move the clock without first waiting out the 5 s.
            for (const std::string& column : agent.silentColumns)
                if (oid.rfind(column, 0) == 0) return false;
        }
        return true;
    }

    // The first identifier asked for in each column, in order.
    std::vector<std::string> columnsAsked() const {
        std::vector<std::string> columns;
        for (const std::string& oid : agent.asked) {
            const std::string column = oid.substr(0, oid.rfind('.'));
            if (columns.empty() || (oid != columns.back() && column != columns.back())) columns.push_back(oid);
        }
        return columns;
    }

    // Fills all seven sensor columns of one row. The row number doubles as the sensor ID, and the
    // limits are fixed at -100 and 300, so a test can tell which column a stored number came from.
    void halcyrSensorRow(int row, long value) {
        const std::string r = "." + std::to_string(row);
        agent.set(kHalcyr + "3.1.2" + r, Value::octets("Sensor " + std::to_string(row)));
        agent.set(kHalcyr + "3.1.4" + r, Value::integer(1));
        agent.set(kHalcyr + "3.1.6" + r, Value::integer(value));
        agent.set(kHalcyr + "3.1.8" + r, Value::integer(row));
        agent.set(kHalcyr + "3.1.9" + r, Value::integer(0));
        agent.set(kHalcyr + "99.1.2.1.6" + r, Value::integer(-100));
        agent.set(kHalcyr + "99.1.2.1.7" + r, Value::integer(300));
    }

    TableAgent agent;
};

TEST_F(SnmpWalkTest, WalksColumnsLastFirstWithOneRequestPerRowAndOnePerColumn) {
    halcyrSensorRow(1, 215);
    // Row 2 is left out on purpose: the walk has to follow the indexes the agent returns instead
    // of counting rows.
    halcyrSensorRow(3, -35);
    agent.set(kHalcyr + "1.1.2.2", Value::integer(1));
    agent.set(kHalcyr + "1.1.3.2", Value::octets("Door"));
    agent.set(kHalcyr + "1.1.4.2", Value::integer(2));
    for (int row : {1, 2}) {
        agent.set(kHalcyr + "2.1.2." + std::to_string(row), Value::integer(row - 1));
        agent.set(kHalcyr + "2.1.3." + std::to_string(row), Value::octets("Relay"));
        agent.set(kHalcyr + "2.1.5." + std::to_string(row), Value::integer(0));
    }
    agent.set(kHalcyr + "70.1.0", Value::octets("02:4F:53:00:00:02"));  // beyond the tables

    startWalk(hwHalcyr, "127.0.0.1");
    ASSERT_TRUE(serveWalk());
    EXPECT_EQ(walksEnded, 1);
    // Sensor ID, Nome, Estado, Unidade, Valor, Min, Max; input Alarme, Nome, Valor; output
    // Bloqueado, Nome, Valor.
    const std::vector<std::string> expectedColumns = {
        kHalcyr + "3.1.8", kHalcyr + "3.1.2", kHalcyr + "3.1.4", kHalcyr + "3.1.9", kHalcyr + "3.1.6",
        kHalcyr + "99.1.2.1.6", kHalcyr + "99.1.2.1.7", kHalcyr + "1.1.4", kHalcyr + "1.1.3", kHalcyr + "1.1.2",
        kHalcyr + "2.1.5", kHalcyr + "2.1.3", kHalcyr + "2.1.2"};
    EXPECT_EQ(columnsAsked(), expectedColumns);
    // Each column costs one request per row plus one that discovers its end: 7 columns with 2
    // rows, 3 with 1 row and 3 with 2 rows give 21 + 6 + 9 = 36.
    EXPECT_EQ(agent.datagramsReceived, 7 * (2 + 1) + 3 * (1 + 1) + 3 * (2 + 1));

    // The bound is the highest row index, not the number of rows read: two rows, 1 and 3, give 3.
    ASSERT_EQ(gLeituraSensores.upperBound(), 3u);
    EXPECT_EQ(gLeituraSensores[1].ID, "1");
    EXPECT_EQ(gLeituraSensores[1].Nome, "Sensor 1");
    EXPECT_EQ(gLeituraSensores[1].Estado, "1");
    EXPECT_EQ(gLeituraSensores[1].Unidade, "0");
    EXPECT_EQ(gLeituraSensores[1].Valor, 215) << "stored as reported, in tenths";
    EXPECT_EQ(gLeituraSensores[1].Max, 300);
    EXPECT_EQ(gLeituraSensores[1].Min, -100);
    EXPECT_EQ(gLeituraSensores[2].ID, "") << "a row the table lacks stays blank";
    EXPECT_EQ(gLeituraSensores[2].Valor, 0);
    EXPECT_EQ(gLeituraSensores[3].Valor, -35);
    ASSERT_EQ(gLeituraEntradas.upperBound(), 2u);
    // No ID column is requested for inputs, so this ID comes from the row index in the answered
    // identifier.
    EXPECT_EQ(gLeituraEntradas[2].ID, "2");
    EXPECT_EQ(gLeituraEntradas[2].Nome, "Door");
    EXPECT_EQ(gLeituraEntradas[2].Valor, 1);
    EXPECT_EQ(gLeituraEntradas[2].Alarme, 2);
    ASSERT_EQ(gLeituraSaidas.upperBound(), 2u);
    EXPECT_EQ(gLeituraSaidas[1].Valor, 0);
    EXPECT_EQ(gLeituraSaidas[2].Valor, 1);
    EXPECT_FALSE(TimerSNMP_FailSafe().running());
    EXPECT_EQ(glngIdPedidoSNMP, 0) << "no request outstanding once the walk has ended";
}

TEST_F(SnmpWalkTest, AVessikDeviceIsAskedForItsFiveSensorColumnsOnly) {
    for (int row : {1, 2}) {
        const std::string r = "." + std::to_string(row);
        agent.set(kVessik + "3.1.2" + r, Value::octets("Air"));
        agent.set(kVessik + "3.1.3" + r, Value::integer(1));
        agent.set(kVessik + "3.1.4" + r, Value::octets("21,5"));
        agent.set(kVessik + "3.1.7" + r, Value::integer(1));
        agent.set(kVessik + "3.1.8" + r, Value::integer(row));
    }
    startWalk(hwVessik, "127.0.0.1");
    ASSERT_TRUE(serveWalk());
    // ID, Nome, Estado, Unidade, Valor.
    const std::vector<std::string> expectedColumns = {kVessik + "3.1.8", kVessik + "3.1.2", kVessik + "3.1.3",
                                                      kVessik + "3.1.7", kVessik + "3.1.4"};
    EXPECT_EQ(columnsAsked(), expectedColumns);
    // Five columns with two rows each, plus the closing request of each column: 5 * 3 = 15. An
    // input or output request would raise the count.
    EXPECT_EQ(agent.datagramsReceived, 5 * 3);
    ASSERT_EQ(gLeituraSensores.upperBound(), 2u);
    EXPECT_DOUBLE_EQ(gLeituraSensores[2].Valor, 21.5) << "a comma reads as the decimal separator";
    EXPECT_TRUE(gLeituraEntradas.holdsNothing());
    EXPECT_TRUE(gLeituraSaidas.holdsNothing());
}

TEST_F(SnmpWalkTest, InputAndOutputTextsAreReadByFamily) {
    struct Row {
        Value state, alarm;
        std::int32_t valor, alarmeHalcyr, alarmeTarvos;
    };
    // A state other than 0 or 1, such as 2 or an empty text, reads as -1. The alarm depends on the
    // family: 1 gives 1 on Halcyr but 0 on Tarvos, 0 gives 0 and 1, and 2 gives 2 on both. Text
    // that is no number gives 0.
    const std::vector<Row> inputs = {
        {Value::integer(1), Value::integer(2), 1, 2, 2},
        {Value::integer(0), Value::integer(1), 0, 1, 0},
        {Value::integer(2), Value::integer(0), -1, 0, 1},
        {Value::octets(""), Value::octets("x"), -1, 0, 0},
    };
    struct Lock {
        Value value;
        std::int16_t bloqueado;
    };
    // A lock text that is no number counts as locked, while a number is kept as it is, so 3 stays
    // 3 and is not reduced to 1.
    const std::vector<Lock> outputs = {{Value::integer(1), 1}, {Value::octets("locked"), 1}, {Value::integer(0), 0},
                                       {Value::integer(3), 3}};
    for (const std::int32_t family : {hwHalcyr, hwTarvos}) {
        SCOPED_TRACE(family == hwHalcyr ? "Halcyr" : "Tarvos");
        const std::string root = family == hwHalcyr ? kHalcyr : kTarvos;
        // The lock sits in a different column for each family; the other output columns share
        // their numbers.
        const std::string lockColumn = family == hwHalcyr ? "2.1.5." : "2.1.6.";
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            const std::string row = std::to_string(i + 1);
            agent.set(root + "1.1.2." + row, inputs[i].state);
            agent.set(root + "1.1.3." + row, Value::octets("Input " + row));
            agent.set(root + "1.1.4." + row, inputs[i].alarm);
        }
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            const std::string row = std::to_string(i + 1);
            agent.set(root + "2.1.2." + row, Value::integer(1));
            agent.set(root + "2.1.3." + row, Value::octets("Output " + row));
            agent.set(root + lockColumn + row, outputs[i].value);
        }
        startWalk(family, "127.0.0.1");
        ASSERT_TRUE(serveWalk());
        ASSERT_EQ(gLeituraEntradas.upperBound(), inputs.size());
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            SCOPED_TRACE(i + 1);
            const tEntradaSaida& input = gLeituraEntradas[i + 1];
            EXPECT_EQ(input.ID, std::to_string(i + 1));
            EXPECT_EQ(input.Valor, inputs[i].valor);
            EXPECT_EQ(input.Alarme, family == hwHalcyr ? inputs[i].alarmeHalcyr : inputs[i].alarmeTarvos);
        }
        ASSERT_EQ(gLeituraSaidas.upperBound(), outputs.size());
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            SCOPED_TRACE(i + 1);
            EXPECT_EQ(gLeituraSaidas[i + 1].ID, std::to_string(i + 1));
            EXPECT_EQ(gLeituraSaidas[i + 1].Bloqueado, outputs[i].bloqueado);
        }
    }
}

TEST_F(SnmpWalkTest, AnErrorStatusEndsOnlyTheColumnBeingWalked) {
    halcyrSensorRow(1, 215);
    halcyrSensorRow(2, 220);
    // The agent answers the first name request with an error, so no row gets a name and that
    // column costs one request instead of three.
    agent.errorColumns = {kHalcyr + "3.1.2"};
    startWalk(hwHalcyr, "127.0.0.1");
    ASSERT_TRUE(serveWalk());
    ASSERT_EQ(gLeituraSensores.upperBound(), 2u);
    EXPECT_EQ(gLeituraSensores[1].Nome, "");
    EXPECT_EQ(gLeituraSensores[2].ID, "2");
    EXPECT_EQ(gLeituraSensores[2].Estado, "1") << "the column after it is read";
    EXPECT_EQ(gLeituraSensores[2].Valor, 220);
    // ID 3 requests, Nome 1, the five other sensor columns 3 each, the empty input and output
    // columns 1 each.
    EXPECT_EQ(agent.datagramsReceived, 3 + 1 + 5 * 3 + 3 + 3);
}

TEST_F(SnmpWalkTest, RowIndexesOutside1To32767AreSkippedAndTheWalkGoesOn) {
    // Only 1 and 32767 are stored. The other four rows still cost a request each, because the walk
    // has to continue from the skipped identifier to reach the next one.
    for (const char* row : {"0", "1", "32767", "32768", "1000000", "4294967295"})
        agent.set(kHalcyr + "99.1.2.1.7." + row, Value::integer(300));
    agent.set(kHalcyr + "3.1.8.2", Value::integer(2));
    startWalk(hwHalcyr, "127.0.0.1");
    ASSERT_TRUE(serveWalk());
    ASSERT_EQ(gLeituraSensores.upperBound(), 32767u);
    EXPECT_EQ(gLeituraSensores[1].Max, 300);
    EXPECT_EQ(gLeituraSensores[32767].Max, 300);
    // The ID column is read first, when the table reaches only row 2, so this also shows that
    // growing it to 32767 keeps earlier rows.
    EXPECT_EQ(gLeituraSensores[2].ID, "2") << "columns after the skipped rows are read";
    EXPECT_EQ(agent.datagramsReceived, (6 + 1) + 6 * 1 + 1 + 3 + 3) << "the sensor ID column has one row";
}

TEST_F(SnmpWalkTest, AValueThatDoesNotConvertEndsTheWalkWithWhatWasRead) {
    struct Case {
        const char* name;
        std::string oid;
        Value value;
        std::size_t requests;
    };
    // The request count shows where the walk stopped: 4 * 2 + 1 = 9 for the sensor value and 14 +
    // 3 + 1 = 18 for the lock. The value 70000 does not fit a signed 16-bit field, whose maximum
    // is 32767.
    const std::vector<Case> cases = {
        // ID, Nome, Estado, Unidade: 2 requests each; then the value of row 1.
        {"a sensor value that is no number", kHalcyr + "3.1.6.1", Value::octets("n/a"), 4 * 2 + 1},
        // Every sensor column, the three empty input columns, then the lock of row 1.
        {"a lock beyond 16 bits", kHalcyr + "2.1.5.1", Value::integer(70000), 7 * 2 + 3 * 1 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The agent keeps its table between cases. Without this refill, the bad sensor value of
        // the first case would also end the second walk after 9 requests.
        halcyrSensorRow(1, 215);
        agent.set(kHalcyr + "2.1.2.1", Value::integer(1));
        agent.set(kHalcyr + "2.1.3.1", Value::octets("Relay"));
        agent.set(kHalcyr + "2.1.5.1", Value::integer(0));
        agent.set(c.oid, c.value);
        // The agent's counter runs on across walks, so it is cleared to count this walk alone.
        agent.datagramsReceived = 0;
        startWalk(hwHalcyr, "127.0.0.1");
        ASSERT_TRUE(serveWalk());
        EXPECT_EQ(walksEnded, 1);
        EXPECT_EQ(agent.datagramsReceived, static_cast<int>(c.requests));
        EXPECT_EQ(gLeituraSensores[1].Nome, "Sensor 1") << "what was read stays";
        EXPECT_FALSE(TimerSNMP_FailSafe().running());
    }
}

TEST_F(SnmpWalkTest, AnswersWithAnotherRequestNumberAreIgnored) {
    halcyrSensorRow(1, 215);
    startWalk(hwHalcyr, "127.0.0.1");
    ASSERT_TRUE(agent.answerNext());
    // A second request can only be pending once the first answer has been processed, so the number
    // read next belongs to the request now outstanding.
    ASSERT_TRUE(testing::pumpUntilReal([&] { return agent.pending(); }));
    const std::int32_t outstanding = glngIdPedidoSNMP;
    const double sentBefore = control->TotalSentBytes();
    // A byte total cannot be negative, so -1 makes the refresh visible even if the total itself
    // has not changed.
    gdblBytesRecebidos = -1;
    // Yields a neighbouring number, 41 becoming 42 and 999 wrapping to 1. The answer names row 5,
    // so accepting it would grow the sensor table from 1 to 5.
    SnmpC_ReceivedSNMP("127.0.0.1", agent.port(), outstanding % 999 + 1, 0, 0, {kHalcyr + "99.1.2.1.7.5"}, {2}, {"1"});
    EXPECT_EQ(gdblBytesRecebidos, control->TotalReceivedBytes()) << "the received total is refreshed for every answer";
    EXPECT_EQ(glngIdPedidoSNMP, outstanding);
    EXPECT_EQ(control->TotalSentBytes(), sentBefore) << "no request";
    EXPECT_EQ(gLeituraSensores.upperBound(), 1u);
    EXPECT_TRUE(TimerSNMP_FailSafe().running());
    ASSERT_TRUE(serveWalk());
}

TEST_F(SnmpWalkTest, ASilentDeviceEndsTheWalk15sAfterItsLastRequest) {
    halcyrSensorRow(1, 215);
    agent.silentColumns = {kHalcyr + "3.1.6"};  // answers ID, Nome, Estado, Unidade, then falls silent
    startWalk(hwHalcyr, "127.0.0.1");
    ASSERT_FALSE(serveWalk());
    // No virtual time passed while requests were served, so the guard of the last request still
    // has its whole interval left; one millisecond short of it must not end the walk.
    platform::advanceAndPump(kIntervaloFailSafe - 1ms);
    EXPECT_EQ(walksEnded, 0);
    platform::advanceAndPump(1ms);
    EXPECT_EQ(walksEnded, 1);
    EXPECT_EQ(glngIdPedidoSNMP, 0);
    ASSERT_EQ(gLeituraSensores.upperBound(), 1u);
    EXPECT_EQ(gLeituraSensores[1].ID, "1");
    EXPECT_EQ(gLeituraSensores[1].Unidade, "0");
    // The limits are read after the value column, so the walk never got to them.
    EXPECT_EQ(gLeituraSensores[1].Max, 0);

    // The answer of the abandoned request arrives late: it changes nothing and asks nothing.
    ASSERT_EQ(agent.unanswered.size(), 1u);
    const double sentBefore = control->TotalSentBytes();
    // The script has to be cleared first, or the agent would file the request as unanswered again
    // instead of replying.
    agent.silentColumns.clear();
    agent.answer(agent.unanswered[0]);
    testing::pumpAWhile();
    // Two answers for each of the four finished columns plus the late one make 9. The count proves
    // that the late datagram was delivered, so the unchanged values below mean the walk ignored
    // it.
    EXPECT_EQ(answers, 4 * 2 + 1) << "the control raised it";
    EXPECT_EQ(walksEnded, 1);
    EXPECT_EQ(control->TotalSentBytes(), sentBefore);
    EXPECT_EQ(gLeituraSensores[1].Valor, 0);
    EXPECT_FALSE(TimerSNMP_FailSafe().running());
}

TEST_F(SnmpWalkTest, EveryRequestIsGuardedForAFull15s) {
    halcyrSensorRow(1, 215);
    startWalk(hwHalcyr, "127.0.0.1");
    for (int request = 0; request < 5; ++request) {
        ASSERT_TRUE(testing::pumpUntilReal([&] { return agent.pending(); }));
        // Five steps add up to 50 s, but no single request waits more than 10 s. A guard started
        // only once per walk would fire during the second step, at 15 s.
        platform::advanceAndPump(10s);
        agent.answerNext();
    }
    EXPECT_EQ(walksEnded, 0);
    ASSERT_TRUE(serveWalk());
    EXPECT_EQ(walksEnded, 1);
    EXPECT_EQ(gLeituraSensores[1].ID, "1");
}

TEST_F(SnmpWalkTest, AWalkThatCannotStartEndsAtOnceAndLeavesNoFailSafe) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
    };
    // The cases build on each other, since neither the port nor the active flag is restored. The
    // unresolvable address must come first, while the control still works.
    const std::vector<Case> cases = {
        {"an address that does not resolve", [] {}},
        {"a bad request port", [&] { control->setRequestPort("snmp"); }},
        {"the control switched off", [&] { control->setActive(false); }},
        {"no control", [] {
             // Copies the installed services and clears only the control, so the callback that
             // counts ended walks stays connected.
             MainWindowServices services = mainWindowServices();
             services.SnmpC = nullptr;
             setMainWindowServices(services);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        startWalk(hwTarvos, "no-such-device.invalid");
        // Nothing has pumped the message loop since the start, so the end must have been signalled
        // from within the call.
        EXPECT_EQ(walksEnded, 1);
        EXPECT_EQ(gintFamiliaEmLeitura, hwTarvos);
        EXPECT_EQ(gstrIPEmLeitura, "no-such-device.invalid");
        EXPECT_FALSE(TimerSNMP_FailSafe().running());
        // Moves past the 15 s interval: a fail-safe left running would end the walk a second time.
        platform::advanceAndPump(20s);
        EXPECT_EQ(walksEnded, 1);
    }
    EXPECT_EQ(agent.datagramsReceived, 0);
}

TEST_F(SnmpWalkTest, TrafficTotalsAreCopiedFromTheControl) {
    halcyrSensorRow(1, 215);
    gdblBytesRecebidos = gdblBytesEnviados = gdblBytesTraps = 0;
    startWalk(hwHalcyr, "127.0.0.1");
    ASSERT_TRUE(serveWalk());
    // What the control received is what the agent sent, so the agent's own byte counters serve as
    // the independent reference.
    EXPECT_EQ(gdblBytesRecebidos, static_cast<double>(agent.bytesSent)) << "refreshed on every answer";
    EXPECT_EQ(gdblBytesEnviados, 0) << "refreshed only when a cycle starts";
    // The second flag selects the sent total and the third the trap total; each call leaves the
    // others alone.
    CalcularDadosRecebidosEnviados(false, true, false);
    EXPECT_EQ(gdblBytesEnviados, static_cast<double>(agent.bytesReceived));
    CalcularDadosRecebidosEnviados(false, false, true);
    EXPECT_EQ(gdblBytesTraps, 0);

    MainWindowServices services = mainWindowServices();
    services.SnmpC = nullptr;
    setMainWindowServices(services);
    // With no control to read from, all three totals are requested, and the earlier figures must
    // survive instead of dropping to 0.
    CalcularDadosRecebidosEnviados(true, true, true);
    EXPECT_EQ(gdblBytesRecebidos, static_cast<double>(agent.bytesSent)) << "a failing read keeps the totals";
    EXPECT_EQ(gdblBytesEnviados, static_cast<double>(agent.bytesReceived));
}

}  // namespace
}  // namespace lantrix
