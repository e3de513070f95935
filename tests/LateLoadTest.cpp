// The package's libraries loaded as a scripting language's foreign-function loader or a plug-in
// host loads them: by a program that links none of them, after it has started (and started a
// thread), with dlopen. Each case runs in a process of its own, a child of this test program,
// which never loads the libraries itself, so every case meets a host where none is loaded yet.
//
// A library that asks for static thread-local storage (the flag DF_STATIC_TLS, `readelf -d`
// shows STATIC_TLS) loads only while the loader's small reserve for late loads holds its whole
// thread-local block, so no library of ours may carry the flag, whatever its size today.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <latch>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Only constants and interface declarations: the program links nothing of the libraries.
#include "buttoncontrol/PlexelInterface.h"
#include "deviceaccess/common/QvErrors.h"
#include "devicecontrol/HwDevice.h"
#include "httpclient/BQsockInterface.h"
#include "lansetup/QvUdps.h"
#include "platform/base/WinTypes.h"
#include "platform/com/ComModule.h"
#include "platform/com/Dispatch.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Messages.h"
#include "platform/win/Resources.h"
#include "unicodecontrols/BVtext.h"

namespace {

const std::filesystem::path& libraryFolder() {
    static const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    return folder;
}

template <class Function>
Function exported(void* library, const char* name) {
    return reinterpret_cast<Function>(::dlsym(library, name));
}

// What a library answers to one call of its interface, as a text to compare.
using Call = std::function<std::string(void* library)>;

// The platform layer's calls keep the desktop platform's names, as C++ functions: a loader finds
// them under their mangled names.
std::string postAndPeekOwnMessages(void* library) {
    const auto currentThreadId = exported<DWORD (*)()>(library, "_Z18GetCurrentThreadIdv");
    const auto postMessage =
        exported<BOOL (*)(HWND, UINT, WPARAM, LPARAM)>(library, "_Z12PostMessageAP6HWND__jml");
    const auto postQuitMessage = exported<void (*)(int)>(library, "_Z15PostQuitMessagei");
    const auto peekMessage =
        exported<BOOL (*)(MSG*, HWND, UINT, UINT, UINT)>(library, "_Z12PeekMessageAP3MSGP6HWND__jjj");
    if (!currentThreadId || !postMessage || !postQuitMessage || !peekMessage) return "exports missing";
    std::string answer =
        currentThreadId() == static_cast<DWORD>(::syscall(SYS_gettid)) ? "own thread id" : "wrong thread id";
    postMessage(nullptr, WM_USER, 5, 0);
    postQuitMessage(7);
    MSG msg{};
    while (peekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        answer += msg.message == WM_QUIT
                      ? ", quit " + std::to_string(msg.wParam)
                      : ", message " + std::to_string(msg.message) + " " + std::to_string(msg.wParam);
    return answer;
}

// An object made through the library's class factory, asked for one member's DISPID.
Call dispidOf(const platform::CLSID& clsid, std::string member) {
    return [clsid, member](void* library) -> std::string {
        const auto getClassObject =
            exported<HRESULT (*)(const platform::CLSID&, const platform::IID&, void**)>(library,
                                                                                        "DllGetClassObject");
        if (!getClassObject) return "no DllGetClassObject";
        void* out = nullptr;
        if (getClassObject(clsid, platform::IClassFactory::iid, &out) != S_OK) return "no class factory";
        auto* factory = static_cast<platform::IClassFactory*>(out);
        const HRESULT made = factory->CreateInstance(nullptr, platform::IDispatch::iid, &out);
        factory->Release();
        if (made != S_OK) return "no object";
        auto* object = static_cast<platform::IDispatch*>(out);
        DISPID id = 0;
        const HRESULT found = object->GetIDsOfNames(member, &id);
        object->Release();
        return found == S_OK ? "DISPID " + std::to_string(id) : "no member " + member;
    };
}

// A control library makes its class creatable by name when it loads; the host then creates the
// control through the platform layer's CreateObject, which the library brought along.
Call createdByName(std::string_view className, std::string member) {
    return [className = std::string(className), member](void* library) -> std::string {
        using Create = platform::Ref<platform::IDispatch> (*)(std::string_view);
        const auto createObject = exported<Create>(
            library, "_ZN8platform12CreateObjectESt17basic_string_viewIcSt11char_traitsIcEE");
        if (!createObject) return "no CreateObject";
        try {
            const platform::Ref<platform::IDispatch> object = createObject(className);
            DISPID id = 0;
            if (object.get()->GetIDsOfNames(member, &id) != S_OK) return "no member " + member;
            return "DISPID " + std::to_string(id);
        } catch (...) {
            return "no object " + className;
        }
    };
}

std::string dispidText(DISPID id) {
    return "DISPID " + std::to_string(id);
}

std::string errorText(void* library) {
    const auto i2s = exported<char* (*)(int, char*)>(library, "qv_error_i2s");
    if (!i2s) return "no qv_error_i2s";
    char text[QV_ERROR_TEXT_MAX] = {};
    return i2s(19, text);
}

// A search asked for while another still waits for the engine is refused, with the reason in
// the last-error record; nothing starts the engine or opens a socket.
std::string secondSearchRefused(void* library) {
    const auto search = exported<int (*)(int, void*)>(library, "qvudps_search");
    const auto error = exported<int (*)(qv_last_error*)>(library, "qvudps_error");
    if (!search || !error) return "exports missing";
    search(0, nullptr);  // waits for an engine that nobody starts (refused when one already waits)
    if (search(0, nullptr) != -1) return "a second search taken";
    qv_last_error record{};
    error(&record);
    return record.sdk_text;
}

// The icon library carries its icons as a table of resources.
std::string resourceNames(void* library) {
    const auto* table =
        static_cast<const platform::ResourceTable*>(::dlsym(library, platform::kResourceTableSymbol));
    if (!table) return "no resource table";
    std::string names;
    for (std::size_t i = 0; i < table->count; ++i) {
        const platform::ResourceEntry& entry = table->entries[i];
        names += (names.empty() ? "" : ", ") +
                 std::string(entry.type == platform::kIconResourceType ? "icon " : "resource ") +
                 (entry.name ? entry.name : std::to_string(entry.id));
    }
    return names;
}

struct Library {
    const char* name;
    const char* file;
    Call call;
    std::string expected;
};

void PrintTo(const Library& library, std::ostream* out) {
    *out << library.file;
}

const std::vector<Library>& libraries() {
    static const std::vector<Library> all{
        {"platform", "liblantrix-platform.so", postAndPeekOwnMessages,
         "own thread id, message " + std::to_string(WM_USER) + " 5, quit 7"},
        {"nerith", "libnerith.so", dispidOf(nerith::clsidBQsock, "State"), dispidText(nerith::dispid::State)},
        {"dravik", "libdravik.so", createdByName(dravik::kHwDeviceProgId, "DeviceIP"),
         dispidText(dravik::dispid::DeviceIP)},
        {"lorvik", "liblorvik.so", secondSearchRefused, "Search already run"},
        {"ventrel", "libventrel.so", errorText, "Timeout"},
        {"plexor", "libplexor.so", createdByName(plexor::kPlexelProgId, "Caption"),
         dispidText(plexor::dispid::Caption)},
        {"tessary", "libtessary.so", createdByName(tessary::kBVtextProgId, "Text"),
         dispidText(tessary::textid::Text)},
        {"icon_library", "Resources.dll", resourceNames, "icon 1001"},
    };
    return all;
}

// The shared objects of this folder that the process holds, and those of them that ask for
// static thread-local storage.
struct OurObjects {
    std::vector<std::string> loaded;
    std::vector<std::string> staticTls;
};

OurObjects ourLoadedObjects() {
    OurObjects found;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& objects = *static_cast<OurObjects*>(data);
            const std::filesystem::path path = info->dlpi_name;
            if (path.empty() || path.parent_path() != libraryFolder()) return 0;
            objects.loaded.push_back(path.filename());
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type != PT_DYNAMIC) continue;
                const auto* entry =
                    reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
                for (; entry->d_tag != DT_NULL; ++entry)
                    if (entry->d_tag == DT_FLAGS && (entry->d_un.d_val & DF_STATIC_TLS) != 0)
                        objects.staticTls.push_back(path.filename());
            }
            return 0;
        },
        &found);
    return found;
}

// Loads the libraries one after the other into this process, with a thread that was running
// before the first of them came, and calls each on this thread and on that one. Reports what
// went wrong on standard error and exits, 0 when nothing did.
[[noreturn]] void hostLoading(const std::vector<Library>& chosen) {
    std::string problems;
    if (const auto before = ourLoadedObjects(); !before.loaded.empty())
        problems += "the host already holds " + before.loaded.front() + "\n";

    std::latch loaded(1);
    std::vector<std::string> earlierAnswers(chosen.size());
    std::vector<void*> handles(chosen.size());
    std::thread earlier([&] {
        loaded.wait();
        for (std::size_t i = 0; i < chosen.size(); ++i)
            if (handles[i]) earlierAnswers[i] = chosen[i].call(handles[i]);
    });
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const Library& library = chosen[i];
        handles[i] = ::dlopen((libraryFolder() / library.file).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            problems += std::string(library.file) + " does not load: " + ::dlerror() + "\n";
            continue;
        }
        if (const std::string answer = library.call(handles[i]); answer != library.expected)
            problems +=
                std::string(library.file) + " answers \"" + answer + "\", not \"" + library.expected + "\"\n";
    }
    loaded.count_down();
    earlier.join();
    for (std::size_t i = 0; i < chosen.size(); ++i)
        if (handles[i] && earlierAnswers[i] != chosen[i].expected)
            problems += std::string(chosen[i].file) + " answers \"" + earlierAnswers[i] +
                        "\" on a thread older than the library, not \"" + chosen[i].expected + "\"\n";

    for (const std::string& name : ourLoadedObjects().staticTls)
        problems += name + " asks for static thread-local storage (STATIC_TLS)\n";
    std::fputs(problems.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(problems.empty() ? 0 : 1);
}

class LateLoad : public ::testing::TestWithParam<Library> {};

TEST_P(LateLoad, LoadsIntoARunningHostAndAnswers) {
    EXPECT_EXIT(hostLoading({GetParam()}), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Libraries, LateLoad, ::testing::ValuesIn(libraries()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LateLoadTogether, EveryLibraryLoadsIntoOneHost) {
    EXPECT_EXIT(hostLoading(libraries()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
