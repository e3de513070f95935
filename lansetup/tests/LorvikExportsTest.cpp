// The shared library exports its own list and nothing of its internals.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

namespace {

// The library is expected beside the test executable, whatever the current directory;
// /proc/self/exe makes this Linux-only.
std::filesystem::path libraryPath() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "liblorvik.so";
}

}  // namespace

TEST(LorvikExports, ItsOwnFunctionsOnly) {
    // RTLD_NOW resolves the library's undefined functions at once, so a missing one fails here and
    // not at a later call.
    void* library = dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    // Must stop the test: with glibc a null handle means RTLD_DEFAULT, and dlsym would then search
    // the whole process.
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char* name : {"qvudps_search", "qvudps_record", "qvudps_record_copy", "qvudps_rewind",
                             "qvudps_search_finish", "qvudps_setup_finish", "qvudps_count", "qvudps_error",
                             "qvudps_error_print", "qvudps_setup", "qvudps_init", "qvudps_callback",
                             "qvudps_clr_callback_struct", "qvudps_clr_ptr", "qvudps_uninit", "qvudps_set_tea_keys",
                             "qvudps_set_setup_tea_keys"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    for (const char* name : {"qv_thread_mutex_init", "qv_thread_mutex_lock", "qv_thread_mutex_unlock",
                             "qv_thread_mutex_destroy", "qv_sem_init", "qv_sem_post", "qv_sem_wait", "qv_sem_destroy"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    // The device access library's exports of the common layer stay inside Lorvik.
    for (const char* name : {"qv_error_i2s", "qv_strsep", "qv_strtok_r", "qv_basename", "qv_htoi"})
        EXPECT_EQ(dlsym(library, name), nullptr) << name;
    // Internals are hidden.
    EXPECT_EQ(dlsym(library, "_ZN6lorvik12tea_encipherEPjRKNS_14qvudps_tea_keyE"), nullptr);
    // dlsym knows C++ functions only by mangled name, which encodes the parameter types. If a
    // signature changes, update the string too, or the null result proves nothing.
    EXPECT_EQ(dlsym(library, "_Z15qv_error_recordP13qv_last_errori"), nullptr);

    // The exported semaphore works through the loaded library.
    using Init = int (*)(void**);
    using Post = int (*)(void**);
    using Destroy = int (*)(void**);
    auto init = reinterpret_cast<Init>(dlsym(library, "qv_sem_init"));
    auto post = reinterpret_cast<Post>(dlsym(library, "qv_sem_post"));
    auto destroy = reinterpret_cast<Destroy>(dlsym(library, "qv_sem_destroy"));
    void* sem = nullptr;
    ASSERT_EQ(init(&sem), 0);
    EXPECT_EQ(post(&sem), 0);
    // With no wait in between, a second post is refused: one pending post is the limit.
    EXPECT_EQ(post(&sem), -1);
    EXPECT_NE(destroy(&sem), 0);
    // Comes last because init, post and destroy point into the library's code.
    dlclose(library);
}
