// Reading the device documents with qvxml_parse next to a bare libxml2 SAX parse of the same
// bytes with empty callbacks, in one run: devsim's values.xml and setup.xml (the Halcyr ones
// with a prefixed root, the Tarvos ones plain) and two large documents (every list full). Both
// sides copy the text first, as qvxml_parse rewrites the root in place. Prints the ratio last;
// the aim is at most 1.5 times the bare parse.
//
//     build/bin/bench_qvxml_parse --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
//     build/bin/bench_qvxml_parse --benchmark_filter=setup
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/RatioReporter.h"
#include "deviceaccess/QvXmlReader.h"
#include "deviceaccess/QvXmlSetupWriter.h"

namespace {

// One input of the comparison. The text is the untouched original that both sides copy from before
// each parse, the kind goes to qvxml_parse as it is, and the name is part of the benchmark names.
struct Document {
    std::string name;
    int kind;
    std::string text;
};

// Binary mode keeps the bytes as stored, line ends included. A file that cannot be opened gives an
// empty string here, not an error.
std::string readFile(const std::string& name) {
    std::ifstream in(std::string(LANTRIX_SOURCE_DIR) + "/deviceaccess/tests/data/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A values document with every list at its capacity and texts like a device's.
std::string fullValues() {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n<Agent>\n<Version>3.4.2</Version>\n"
                       "<XmlVer>2.34</XmlVer>\n<DeviceName>Server room</DeviceName>\n<Model>10</Model>\n</Agent>\n";
    text += "<BinaryInSet>\n";
    // Names count from 0 but ID and Idx from 1: the first row is "Input 0" with ID 1, the last
    // "Input 63" with ID 64.
    for (int i = 0; i < 64; ++i)
        text += "<Entry>\n<ID>" + std::to_string(i + 1) + "</ID>\n<Name>Input " + std::to_string(i) +
                "</Name>\n<Value>0</Value>\n<AlarmState>0</AlarmState>\n<Alarm>0</Alarm>\n<State>0</State>\n"
                "<Cnt>0</Cnt>\n<Color>0</Color>\n<Idx>" + std::to_string(i + 1) + "</Idx>\n</Entry>\n";
    text += "<AlarmAction></AlarmAction>\n</BinaryInSet>\n<BinaryOutSet>\n";
    // Output IDs run from 151 to 214, so none equals an input's ID (1 to 64), while Idx starts
    // again at 1.
    for (int i = 0; i < 64; ++i)
        text += "<Entry>\n<ID>" + std::to_string(i + 151) + "</ID>\n<Name>Output " + std::to_string(i) +
                "</Name>\n<Type>0</Type>\n<Value>1</Value>\n<Mode>0</Mode>\n<CondInputID>0</CondInputID>\n"
                "<Trigger>0</Trigger>\n<Idx>" + std::to_string(i + 1) + "</Idx>\n</Entry>\n";
    text += "</BinaryOutSet>\n<SenSet>\n";
    for (int i = 0; i < 42; ++i)
        text += "<Entry>\n<Name>Sensor " + std::to_string(i) + "</Name>\n<ID>" + std::to_string(i + 1) +
                "</ID>\n<Units>C</Units>\n<Value>22.5</Value>\n<Min>15.0</Min>\n<Max>30.0</Max>\n<Hyst>0.5</Hyst>\n"
                "<SNMPTrap>1</SNMPTrap>\n<EmailSMS>0</EmailSMS>\n<Color>0</Color>\n<State>0</State>\n"
                "<Calib>0.0</Calib>\n<Idx>" + std::to_string(i + 1) + "</Idx>\n</Entry>\n";
    return text + "</SenSet>\n<Time>\n<Date>2026-12-17</Date>\n<Time>00:59:09</Time>\n</Time>\n</Root>";
}

// A setup document with every list at its capacity, as the setup writer writes it.
std::string fullSetup() {
    auto setup = std::make_unique<qvxml_setup>();
    std::strcpy(setup->Agent_DeviceName, "Server room");
    for (int i = 0; i < 64; ++i) {
        // The size limit cuts a name that is too long for its field and still ends it with a zero.
        std::snprintf(setup->BinaryInSet_Entry_Name[i], sizeof setup->BinaryInSet_Entry_Name[i], "Input %d", i);
        std::snprintf(setup->BinaryOutSet_Entry_Name[i], sizeof setup->BinaryOutSet_Entry_Name[i], "Output %d", i);
    }
    for (int i = 0; i < 42; ++i) {
        std::snprintf(setup->SenSet_Entry_Name[i], sizeof setup->SenSet_Entry_Name[i], "Sensor %d", i);
        std::strcpy(setup->SenSet_Entry_Value[i], "22.5");
    }
    // These counts belong with the loop bounds above: names are filled for 64 inputs, 64 outputs
    // and 42 sensors, so change them together.
    const qvxml_setup_counts counts{64, 64, 42, 42, 42, 4, 4, 2, 2};
    std::vector<char> buffer(1 << 20);
    // A length of zero or less becomes an empty document; cast directly, a negative one would turn
    // into a huge size.
    const int length = ventrel::qvxml_setup_writer(*setup, counts, buffer.data(), static_cast<int>(buffer.size()));
    return std::string(buffer.data(), static_cast<std::size_t>(length > 0 ? length : 0));
}

// Empty functions instead of null pointers, so that the bare parse pays for a call at each event;
// libxml2 skips callbacks that are null.
void noStart(void*, const xmlChar*, const xmlChar**) {}
void noEnd(void*, const xmlChar*) {}
void noCharacters(void*, const xmlChar*, int) {}

void Ours(benchmark::State& state, const Document* document) {
    std::vector<char> text(document->text.size());
    std::memcpy(text.data(), document->text.data(), text.size());
    // One parse outside the timing shows that the document reads, since the timed loop does not
    // test its results. It may alter the copy, so the loop starts by restoring it.
    if (ventrel::qvxml_parse(1, text.data(), static_cast<int>(text.size()), document->kind) != 0) {
        state.SkipWithError("the document did not read");
        return;
    }
    for (auto _ : state) {
        // The copy is timed on both sides and so draws the ratio a little towards 1: parses of 15
        // and 10 us with a 1 us copy would give 16/11, about 1.45, not 1.5.
        std::memcpy(text.data(), document->text.data(), text.size());
        benchmark::DoNotOptimize(ventrel::qvxml_parse(1, text.data(), static_cast<int>(text.size()), document->kind));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document->text.size()));
}

void BareSax(benchmark::State& state, const Document* document) {
    xmlSAXHandler handler;
    // Zeroing leaves the other callbacks null and the SAX2 marker unset, so libxml2 reports
    // elements through the older startElement and endElement set below.
    std::memset(&handler, 0, sizeof handler);
    handler.startElement = noStart;
    handler.endElement = noEnd;
    handler.characters = noCharacters;
    std::vector<char> text(document->text.size());
    for (auto _ : state) {
        std::memcpy(text.data(), document->text.data(), text.size());
        benchmark::DoNotOptimize(xmlSAXUserParseMemory(&handler, nullptr, text.data(), static_cast<int>(text.size())));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document->text.size()));
}

}  // namespace

int main(int argc, char** argv) {
    // Sets up libxml2's global state first, so that no benchmark's time includes it.
    xmlInitParser();
    // The registered benchmarks keep pointers to these elements, so the vector must stay unchanged
    // until the runs are over.
    static const std::vector<Document> documents = {
        {"values/devsim-halcyr", ventrel::QVXML_KIND_VALUES, readFile("devsim-halcyr-values.xml")},
        {"values/devsim-tarvos", ventrel::QVXML_KIND_VALUES, readFile("devsim-tarvos-values.xml")},
        {"values/full", ventrel::QVXML_KIND_VALUES, fullValues()},
        {"setup/devsim-halcyr", ventrel::QVXML_KIND_SETUP, readFile("devsim-halcyr-setup.xml")},
        {"setup/devsim-tarvos", ventrel::QVXML_KIND_SETUP, readFile("devsim-tarvos-setup.xml")},
        {"setup/full", ventrel::QVXML_KIND_SETUP, fullSetup()},
    };
    // Registers two benchmarks per document, such as "qvxml_parse/values/full/ours" and
    // "qvxml_parse/values/full/bare". The "min" statistic added to each has the name that the
    // reporter is given below.
    for (const Document& document : documents) {
        using Run = void (*)(benchmark::State&, const Document*);
        for (const auto& [side, function] : {std::pair<const char*, Run>{"ours", Ours}, std::pair<const char*, Run>{"bare", BareSax}})
            benchmark::RegisterBenchmark(("qvxml_parse/" + document.name + "/" + side).c_str(), function, &document)
                ->Unit(benchmark::kMicrosecond)
                ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    }

    // Takes the library's own flags out of argv, so whatever remains is unknown to it and ends the
    // program on the next line.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The ratios take each benchmark's fastest repetition, which a busy machine disturbs least.
    lantrix::bench::RatioReporter reporter("min");
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-22s %8s %10s %10s %10s\n", "document", "bytes", "ours us", "bare us", "ours/bare");
    for (const Document& document : documents) {
        // The name must be built exactly as at registration, or the lookup misses the run.
        const auto time = [&](const char* side) { return reporter.CpuTime("qvxml_parse/" + document.name + "/" + side); };
        // A zero on either side means there is nothing to compare, and skipping the row also
        // avoids a division by zero.
        if (time("ours") == 0 || time("bare") == 0) continue;
        std::printf("%-22s %8zu %10.2f %10.2f %9.2fx\n", document.name.c_str(), document.text.size(), time("ours"),
                    time("bare"), time("ours") / time("bare"));
    }
    benchmark::Shutdown();
    return 0;
}
