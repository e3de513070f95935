// Fixtures of the SNMP walk tests: a virtual clock (the 15 s fail-safe runs in no time), a real
// SNMP control installed as the main window's, and a stand-in for the poll scheduler that
// records when a walk has ended.
//
// Sockets are real, so waiting for an answer is bounded by real time (pumpUntilReal), while
// timers move only when the test advances the clock.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/DeviceModel.h"
#include "core/MainWindowServices.h"
#include "core/SnmpWalk.h"
#include "platform/base/Clock.h"
#include "platform/controls/SnmpC.h"
#include "platform/controls/tests/SnmpTestAgent.h"
#include "platform/net/testing/LoopbackOnly.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Timers.h"

namespace lantrix::testing {

// Runs the loop until `done` or until `limit` of real time has passed; true when done.
inline bool pumpUntilReal(const std::function<bool()>& done,
                          std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    platform::MessageLoop::pumpUntil([&] { return done() || std::chrono::steady_clock::now() >= end; });
    return done();
}

// Lets datagrams that are on their way arrive and be handled.
inline void pumpAWhile(std::chrono::milliseconds span = std::chrono::milliseconds(150)) {
    pumpUntilReal([] { return false; }, span);
}

class WalkTest : public ::testing::Test {
protected:
    platform::testing::LoopbackOnly loopbackOnly;

    void SetUp() override {
        control = std::make_unique<platform::SnmpC>();
        control->setActivetraps(false);
        control->setTargetIP("127.0.0.1");
        control->setActive(true);
        control->onReceivedSNMP = [this](const std::string& senderIP, std::int32_t senderPort,
                                         std::int32_t requestNumber, std::int32_t errorIndex, std::uint8_t errorStatus,
                                         const std::vector<std::string>& oids, const std::vector<std::uint8_t>& types,
                                         const std::vector<std::string>& values) {
            ++answers;
            SnmpC_ReceivedSNMP(senderIP, senderPort, requestNumber, errorIndex, errorStatus, oids, types, values);
        };
        MainWindowServices services;
        services.SnmpC = control.get();
        services.IniciarLeituraProximoDispositivo = [this] { ++walksEnded; };
        services.ActualizarGraficoComDados = [this](const std::string&, const std::string& itemId,
                                                    const std::string&, const std::string&, std::int32_t kind,
                                                    double, double, double value) {
            graphFeeds.push_back(itemId + " kind " + std::to_string(kind) + " " + std::to_string(value));
            return std::int16_t{0};
        };
        services.CarregarComponente_Halcyr = [this](std::int16_t c, std::int16_t p, const std::string& mac) {
            displays.push_back("Halcyr " + std::to_string(c) + " " + std::to_string(p) + " " + mac);
        };
        services.CarregarComponente_Tarvos = [this](std::int16_t c, std::int16_t p, const std::string& mac) {
            displays.push_back("Tarvos " + std::to_string(c) + " " + std::to_string(p) + " " + mac);
        };
        previous_ = setMainWindowServices(std::move(services));
        gDevices.clear();
        gMaxMinVessik.clear();
    }

    void TearDown() override {
        TimerSNMP_FailSafe().stop();
        glngIdPedidoSNMP = 0;
        setMainWindowServices(std::move(previous_));
        control.reset();
        gDevices.clear();
        gMaxMinVessik.clear();
    }

    void startWalk(std::int32_t family, const std::string& address) {
        walksEnded = 0;
        answers = 0;
        EfectuarLeiturasSNMP(family, address);
    }

    bool pumpUntilWalkEnds() { return pumpUntilReal([this] { return walksEnded > 0; }); }

    platform::VirtualClock clock;
    std::unique_ptr<platform::SnmpC> control;
    int walksEnded = 0;
    int answers = 0;  // answers the control raised (one per request when every request is answered)
    std::vector<std::string> graphFeeds;  // "<item ID> kind <kind> <value>"
    std::vector<std::string> displays;    // "<procedure family> <control> <position> <MAC>"

private:
    MainWindowServices previous_;
};

// An agent with a scripted table that answers get-next as an agent does (SNMPv1: noSuchName
// after the last object), with columns that can be made to fail or stay silent.
class TableAgent : public platform::testing::SnmpTestAgent {
public:
    using Value = platform::testing::SnmpTestValue;

    void set(const std::string& oid, Value value) { table_[*platform::snmp::parseOid(oid)] = std::move(value); }

    std::set<std::string> errorColumns;   // answered with genErr
    std::set<std::string> silentColumns;  // never answered
    std::vector<std::string> asked;       // every identifier asked for, in order
    std::vector<platform::testing::SnmpTestRequest> unanswered;  // requests of silent columns

    // Answers the next request; false when none came in time.
    bool answerNext(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        const auto request = receive(timeout);
        if (!request) return false;
        answer(*request);
        return true;
    }

    // Answers `request` from the table (or not, or with an error, as the script says).
    void answer(const platform::testing::SnmpTestRequest& request) {
        const std::string oid = request.oid();
        asked.push_back(oid);
        for (const std::string& column : silentColumns) {
            if (oid.rfind(column, 0) == 0) {
                unanswered.push_back(request);
                return;
            }
        }
        for (const std::string& column : errorColumns) {
            if (oid.rfind(column, 0) == 0) return respond(request, {{oid, Value::null()}}, 5);
        }
        const auto next = table_.upper_bound(request.message.varbinds.at(0).oid);
        if (next == table_.end()) return respond(request, {{oid, Value::null()}}, 2);
        respond(request, {{platform::snmp::formatOid(next->first), next->second}});
    }

private:
    std::map<platform::snmp::Oid, Value> table_;
};

}  // namespace lantrix::testing
