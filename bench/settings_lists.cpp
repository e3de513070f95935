// The device and graph lists in the settings file: the closing's save (the splitter position and
// both lists in one replacement) and the start-up's reading of both lists, for 100 and 1,000
// devices with one graph each, next to the floor under them: reading the same bytes, and
// replacing the same file with the same bytes once (platform/runtime/AtomicFile.h, with its
// flush to disk). The bar is under one second for each with 1,000 devices.
//
//     build/bin/bench_settings_lists
//     LANTRIX_BENCH_FOLDER=/dev/shm build/bin/bench_settings_lists   (on tmpfs)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/GraphList.h"
#include "core/MainWindowServices.h"
#include "core/StoredLists.h"
#include "core/modINI.h"
#include "core/tests/SampleLists.h"
#include "platform/runtime/AtomicFile.h"

namespace {

std::filesystem::path gFolder;

std::string settingsPath() { return (gFolder / "Lantrix.ini").string(); }

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A save whose content equals the file's leaves the file alone, so the splitter position takes
// turns between two values: every timed save replaces the file, with its flush to disk.
void saveLists(bool moved = false) {
    lantrix::SettingsBatch gravacao("Lantrix");
    lantrix::SaveSetting("Lantrix", "DEF", "SeparatorPos", moved ? "9015" : "9000");
    lantrix::GuardarDispositivosNoINI();
    lantrix::GuardarGraficosNoINI();
    if (!gravacao.commit()) std::abort();
}

void SaveLists(benchmark::State& state) {
    lantrix::testing::fillSampleLists(static_cast<int>(state.range(0)), "A");
    std::filesystem::remove(settingsPath());
    saveLists();  // later saves replace a file of the same size, as a closing usually does
    bool moved = false;
    for (auto _ : state) saveLists(moved = !moved);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(settingsPath()));
}

void LoadLists(benchmark::State& state) {
    lantrix::testing::fillSampleLists(static_cast<int>(state.range(0)), "A");
    std::filesystem::remove(settingsPath());
    saveLists();
    lantrix::MainWindowServices services;
    services.AdicionarGraficoDaLista = [](std::int32_t d, std::int32_t type, std::int32_t unit, const std::string& id,
                                          const std::string& name) {
        lantrix::AcrescentarRegistoGraficoDaLista(d, type, unit, id, name);
    };
    const auto previous = lantrix::setMainWindowServices(std::move(services));
    for (auto _ : state) {
        lantrix::gDevices.clear();
        lantrix::Graficos.clear();
        lantrix::CarregarDispositivosDoINI();
        lantrix::CarregarGraficosDoINI();
    }
    if (lantrix::gDevices.upperBound() != static_cast<std::size_t>(state.range(0)) ||
        lantrix::Graficos.upperBound() != static_cast<std::size_t>(state.range(0)))
        state.SkipWithError("the lists did not read back whole");
    lantrix::setMainWindowServices(previous);
}

// The floor: the same bytes read, and written as one replacement.
void ReadSameBytes(benchmark::State& state) {
    lantrix::testing::fillSampleLists(static_cast<int>(state.range(0)), "A");
    saveLists();
    for (auto _ : state) benchmark::DoNotOptimize(readAll(settingsPath()));
}

void ReplaceWithSameBytes(benchmark::State& state) {
    lantrix::testing::fillSampleLists(static_cast<int>(state.range(0)), "A");
    saveLists();
    const std::string bytes = readAll(settingsPath());
    for (auto _ : state)
        if (!platform::replaceFileContent(settingsPath(), bytes)) std::abort();
}

BENCHMARK(SaveLists)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReplaceWithSameBytes)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadLists)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadSameBytes)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const char* base = std::getenv("LANTRIX_BENCH_FOLDER");
    std::string pattern =
        ((base != nullptr ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) / "lantrix-bench-XXXXXX")
            .string();
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    gFolder = pattern;
    ::setenv("LANTRIX_APP_PATH", pattern.c_str(), 1);
    ::setenv("LANTRIX_APP_EXENAME", "Lantrix", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(gFolder);
    return 0;
}
