// One device's full SNMP table walk through our SNMP control and the program's walk, next to
// the same walk made by net-snmp's library inside this process (the fair peer: the same get-next
// requests, column by column, one at a time, each answer's identifier and value turned into
// text as ours are), and next to net-snmp's snmpwalk program of the same device's subtree (the
// same objects, one request each and one more; our walk asks one more per column), all against
// the same devsim agent in the same run. Two Halcyr devices: "small" as devsim's built-in one
// (4 sensors, 2 inputs, 3 outputs: 56 requests) and "large" with 30 rows in each table (403
// requests). snmpwalk is a program, so its time includes its start-up; the start-up alone is
// measured too (a walk of one object), and its ratios are printed with and without it, and per
// request from the difference between the two devices (where fixed costs drop out). devsim
// answers every request from a freshly built view of the device, so the agent's time is a
// large share of every figure.
//
//     build/bin/bench_snmp_walk
//     build/bin/bench_snmp_walk --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include "bench/RatioReporter.h"
#include "core/MainWindowServices.h"
#include "core/SnmpWalk.h"
#include "platform/controls/SnmpC.h"
#include "platform/win/MessageLoop.h"
#include "tools/devsim/testing/DevsimProcess.h"

namespace {

const std::string kHalcyrSubtree = ".1.3.6.1.4.1.21796.3.3";
std::unique_ptr<devsim::testing::DevsimProcess> gSim;

constexpr int kLargeRows = 30;

// Device 1 is the small one, device 2 the large one.
std::string devicesJson() {
    std::string sensors;
    std::string items;
    for (int row = 1; row <= kLargeRows; ++row) {
        const std::string r = std::to_string(row);
        sensors += std::string(row > 1 ? "," : "") + R"({ "row": )" + r + R"(, "id": )" + r +
                   R"(, "name": "Sensor )" + r + R"(", "unit": "celsius", "value": 21.5, "min": 10, "max": 30 })";
        items += std::string(row > 1 ? "," : "") + R"({ "row": )" + r + R"(, "name": "Item )" + r + R"(" })";
    }
    return R"({ "devices": [
      { "family": "Halcyr", "model": 10, "mac": "02:4F:53:00:00:02", "name": "Small", "address": "127.0.0.2",
        "sensors": [
          { "row": 1, "id": 1, "name": "Temperature", "unit": "celsius", "value": 22.5, "min": 15, "max": 30 },
          { "row": 2, "id": 2, "name": "Humidity", "unit": "percent", "value": 45, "min": 20, "max": 70 },
          { "row": 3, "id": 3, "name": "Dew point", "unit": "dewpoint", "value": 9.6, "min": 0, "max": 20 },
          { "row": 4, "id": 4, "name": "Supply voltage", "unit": "volt", "value": 230, "min": 207, "max": 253 } ],
        "inputs": [ { "row": 1, "name": "Door" }, { "row": 2, "name": "Smoke detector" } ],
        "outputs": [ { "row": 1, "name": "Siren" }, { "row": 2, "name": "Fan" }, { "row": 3, "name": "Lock" } ] },
      { "family": "Halcyr", "model": 10, "mac": "02:4F:53:00:00:05", "name": "Large", "address": "127.0.0.5",
        "sensors": [ )" + sensors + R"( ], "inputs": [ )" + items + R"( ], "outputs": [ )" + items + R"( ] } ] })";
}

void WalkOurs(benchmark::State& state, int number) {
    const auto& device = gSim->device(number);
    platform::SnmpC control;
    control.setActivetraps(false);
    control.setRequestPort(std::to_string(device.snmpPort));
    control.setActive(true);
    int answers = 0;
    control.onReceivedSNMP = [&](const std::string& ip, std::int32_t port, std::int32_t number, std::int32_t index,
                                 std::uint8_t status, const std::vector<std::string>& oids,
                                 const std::vector<std::uint8_t>& types, const std::vector<std::string>& values) {
        ++answers;
        lantrix::SnmpC_ReceivedSNMP(ip, port, number, index, status, oids, types, values);
    };
    bool ended = false;
    lantrix::MainWindowServices services;
    services.SnmpC = &control;
    services.IniciarLeituraProximoDispositivo = [&] { ended = true; };
    lantrix::setMainWindowServices(services);

    for (auto _ : state) {
        ended = false;
        lantrix::EfectuarLeiturasSNMP_Halcyr(device.address);
        platform::MessageLoop::pumpUntil([&] { return ended; });
    }
    const std::size_t rows = number == 1 ? 4 : kLargeRows;
    if (lantrix::gLeituraSensores.upperBound() != rows || lantrix::gLeituraSensores[rows].Nome.empty())
        state.SkipWithError("the walk did not read the device");
    state.counters["requests"] = static_cast<double>(answers) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    lantrix::setMainWindowServices({});
}

// The columns our walk of a device reads, in its order: the program lists them when a walk
// starts and walks each list from its last column to its first, sensors, inputs, outputs.
std::map<int, std::vector<std::string>> gColumns;

void recordColumns(int number) {
    const auto& device = gSim->device(number);
    platform::SnmpC control;
    control.setActivetraps(false);
    control.setRequestPort(std::to_string(device.snmpPort));
    control.setActive(true);
    control.onReceivedSNMP = lantrix::SnmpC_ReceivedSNMP;
    bool ended = false;
    lantrix::MainWindowServices services;
    services.SnmpC = &control;
    services.IniciarLeituraProximoDispositivo = [&] { ended = true; };
    lantrix::setMainWindowServices(services);
    lantrix::EfectuarLeiturasSNMP_Halcyr(device.address);
    std::vector<std::string>& columns = gColumns[number];
    for (const auto* list : {&lantrix::gOIDsSensores, &lantrix::gOIDsEntradas, &lantrix::gOIDsSaidas})
        for (std::size_t k = list->upperBound(); k >= 1; --k) columns.push_back((*list)[k]);
    platform::MessageLoop::pumpUntil([&] { return ended; });
    lantrix::setMainWindowServices({});
}

// net-snmp's library walks the same columns: get-next from the column on, one request at a
// time, until an answer leaves the column or carries an error or an exception.
void WalkNetSnmpLibrary(benchmark::State& state, int number) {
    const auto& device = gSim->device(number);
    netsnmp_session settings;
    snmp_sess_init(&settings);
    const std::string peer = device.snmpTarget();
    settings.peername = const_cast<char*>(peer.c_str());
    settings.version = SNMP_VERSION_1;
    static char community[] = "public";
    settings.community = reinterpret_cast<u_char*>(community);
    settings.community_len = sizeof community - 1;
    settings.timeout = 1000000;
    settings.retries = 0;
    void* session = snmp_sess_open(&settings);
    if (session == nullptr) {
        state.SkipWithError("snmp_sess_open failed");
        return;
    }
    struct Column {
        std::vector<oid> arcs;
    };
    std::vector<Column> columns;
    for (const std::string& text : gColumns[number]) {
        Column column;
        column.arcs.resize(MAX_OID_LEN);
        std::size_t length = MAX_OID_LEN;
        if (read_objid(text.c_str(), column.arcs.data(), &length) == 0) {
            state.SkipWithError(("cannot read " + text).c_str());
            snmp_sess_close(session);
            return;
        }
        column.arcs.resize(length);
        columns.push_back(std::move(column));
    }
    std::size_t requests = 0;
    std::size_t stored = 0;
    char text[512];
    for (auto _ : state) {
        requests = 0;
        stored = 0;
        for (const Column& column : columns) {
            std::vector<oid> asked = column.arcs;
            for (;;) {
                netsnmp_pdu* request = snmp_pdu_create(SNMP_MSG_GETNEXT);
                snmp_add_null_var(request, asked.data(), asked.size());
                netsnmp_pdu* answer = nullptr;
                ++requests;
                const int status = snmp_sess_synch_response(session, request, &answer);
                bool more = status == STAT_SUCCESS && answer != nullptr && answer->errstat == SNMP_ERR_NOERROR &&
                            answer->variables != nullptr;
                if (more) {
                    const netsnmp_variable_list* bind = answer->variables;
                    more = bind->type != SNMP_ENDOFMIBVIEW && bind->type != SNMP_NOSUCHOBJECT &&
                           bind->type != SNMP_NOSUCHINSTANCE &&
                           snmp_oidtree_compare(column.arcs.data(), column.arcs.size(), bind->name, bind->name_length) == 0 &&
                           bind->name_length > column.arcs.size();
                    if (more) {
                        snprint_objid(text, sizeof text, bind->name, bind->name_length);
                        const std::string identifier = text;
                        snprint_value(text, sizeof text, bind->name, bind->name_length, bind);
                        stored += identifier.size() > 0 && text[0] != '\0' ? 1 : 0;
                        asked.assign(bind->name, bind->name + bind->name_length);
                    }
                }
                if (answer != nullptr) snmp_free_pdu(answer);
                if (!more) break;
            }
        }
    }
    snmp_sess_close(session);
    const std::size_t rows = number == 1 ? 4 + 2 + 3 : 3 * kLargeRows;
    if (stored < rows) state.SkipWithError("the walk did not read the device");
    state.counters["requests"] = static_cast<double>(requests);
    state.SetItemsProcessed(state.iterations());
}

// CPU time of the programs this one has run and waited for.
double childCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void Snmpwalk(benchmark::State& state, int number, const std::string& root) {
    const auto& device = gSim->device(number);
    std::size_t objects = 0;
    const double cpuBefore = childCpuSeconds();
    for (auto _ : state) {
        const auto result = devsim::testing::runProgram(
            {"snmpwalk", "-v1", "-c", "public", "-On", "-Oq", "-m", "", "-M", "/nonexistent", device.snmpTarget(), root},
            {}, std::chrono::seconds(10), {"SNMPCONFPATH=/nonexistent", "SNMP_PERSISTENT_DIR=/nonexistent"});
        if (result.exitCode != 0) {
            state.SkipWithError(("snmpwalk failed: " + result.err).c_str());
            break;
        }
        objects = static_cast<std::size_t>(std::count(result.out.begin(), result.out.end(), '\n'));
    }
    state.counters["requests"] = static_cast<double>(objects + 1);
    state.counters["child_cpu_us"] = (childCpuSeconds() - cpuBefore) * 1e6 / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}


}  // namespace

int main(int argc, char** argv) {
    gSim = std::make_unique<devsim::testing::DevsimProcess>(devicesJson());
    // net-snmp without configuration files or MIBs: numeric identifiers only, as ours prints.
    setenv("MIBS", "", 1);
    setenv("MIBDIRS", "/nonexistent", 1);
    setenv("SNMPCONFPATH", "/nonexistent", 1);
    setenv("SNMP_PERSISTENT_DIR", "/nonexistent", 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_QUICK_PRINT, 1);
    netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_OID_OUTPUT_FORMAT, NETSNMP_OID_OUTPUT_NUMERIC);
    init_snmp("bench_snmp_walk");
    for (const int number : {1, 2}) recordColumns(number);
    for (const auto& [name, number] : {std::pair{"small", 1}, std::pair{"large", 2}}) {
        const int device = number;
        benchmark::RegisterBenchmark((std::string("walk/ours/") + name).c_str(),
                                     [device](benchmark::State& state) { WalkOurs(state, device); })
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("walk/netsnmp_lib/") + name).c_str(),
                                     [device](benchmark::State& state) { WalkNetSnmpLibrary(state, device); })
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("walk/snmpwalk/") + name).c_str(),
                                     [device](benchmark::State& state) { Snmpwalk(state, device, kHalcyrSubtree); })
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("startup/snmpwalk",
                                 [](benchmark::State& state) { Snmpwalk(state, 1, kHalcyrSubtree + ".70"); })
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    lantrix::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The runs report in microseconds.
    const auto seconds = [&](const std::string& name) { return reporter.Time(name) / 1e6; };

    const double startup = seconds("startup/snmpwalk");
    std::printf("\n%-6s %10s %14s %14s %14s %14s %22s\n", "device", "ours (us)", "net-snmp (us)", "snmpwalk (us)",
                "net-snmp/ours", "snmpwalk/ours", "without its start-up");
    for (const char* name : {"small", "large"}) {
        const double ours = seconds(std::string("walk/ours/") + name);
        const double library = seconds(std::string("walk/netsnmp_lib/") + name);
        const double theirs = seconds(std::string("walk/snmpwalk/") + name);
        if (ours <= 0 || theirs <= 0 || library <= 0) continue;
        std::printf("%-6s %10.0f %14.0f %14.0f %13.2fx %13.2fx %21.2fx\n", name, ours * 1e6, library * 1e6,
                    theirs * 1e6, library / ours, theirs / ours, (theirs - startup) / ours);
    }
    std::printf("(above 1x ours is faster; net-snmp: its library in this process, the fair comparison;\n"
                " snmpwalk: the program, whose start-up alone takes %.0f us)\n", startup * 1e6);

    // Per request, from the difference between the two devices: start-up and every other fixed
    // cost drop out. Every tool makes 347 more requests for the large device than for the small.
    const auto perRequest = [&](const char* tool, double extraRequests) {
        return (seconds(std::string("walk/") + tool + "/large") -
                seconds(std::string("walk/") + tool + "/small")) / extraRequests;
    };
    const double extra = 7.0 * (kLargeRows - 4) + 3.0 * (kLargeRows - 2) + 3.0 * (kLargeRows - 3);
    const double oursPerRequest = perRequest("ours", extra);
    const double libraryPerRequest = perRequest("netsnmp_lib", extra);
    const double theirsPerRequest = perRequest("snmpwalk", extra);
    if (oursPerRequest > 0 && theirsPerRequest > 0 && libraryPerRequest > 0) {
        std::printf("per request: ours %.1f us, net-snmp %.1f us (%.2fx), snmpwalk %.1f us (%.2fx)\n",
                    oursPerRequest * 1e6, libraryPerRequest * 1e6, libraryPerRequest / oursPerRequest,
                    theirsPerRequest * 1e6, theirsPerRequest / oursPerRequest);
    }
    benchmark::Shutdown();
    gSim.reset();
    return 0;
}
