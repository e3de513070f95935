// The exported qvudps_ functions: each forwards to the process's discovery engine
// (UdpsEngine.h); QvUdps.h says what they do.
#include "lansetup/QvUdps.h"
#include "lansetup/UdpsEngine.h"

using lorvik::UdpsEngine;

extern "C" {

// Gives C callers a flat interface to the one discovery engine of the process. Each function but
// qvudps_clr_callback_struct fetches the engine through UdpsEngine::instance() and hands its
// arguments on unchanged, so no argument is checked and no lock is taken at this level. Results go
// back as the engine returns them.
int qvudps_search(int read_names, void* client) { return UdpsEngine::instance().qvudps_search(read_names, client); }
int qvudps_record(qvudps_module** record) { return UdpsEngine::instance().qvudps_record(record); }
int qvudps_record_copy(qvudps_module* record) { return UdpsEngine::instance().qvudps_record_copy(record); }
void qvudps_rewind(void) { UdpsEngine::instance().qvudps_rewind(); }
int qvudps_search_finish(void) { return UdpsEngine::instance().qvudps_search_finish(); }
int qvudps_setup_finish(void) { return UdpsEngine::instance().qvudps_setup_finish(); }
int qvudps_count(void) { return UdpsEngine::instance().qvudps_count(); }
int qvudps_error(qv_last_error* error) { return UdpsEngine::instance().qvudps_error(error); }
void qvudps_error_print(void) { UdpsEngine::instance().qvudps_error_print(); }

int qvudps_setup(const qvudps_module* record, int read_names, void* client) {
    return UdpsEngine::instance().qvudps_setup(record, read_names, client);
}

int qvudps_init(void) { return UdpsEngine::instance().qvudps_init(); }
int qvudps_callback(const qvudps_callbacks* callbacks) { return UdpsEngine::instance().qvudps_callback(callbacks); }

// Empties the caller's own struct without a call to the engine; qvudps_callback with a null
// argument is what clears the engine's pointers. A null struct is skipped and still answers 0.
int qvudps_clr_callback_struct(qvudps_callbacks* callbacks) {
    if (callbacks != nullptr) *callbacks = qvudps_callbacks{};
    return 0;
}

int qvudps_clr_ptr(void* client) { return UdpsEngine::instance().qvudps_clr_ptr(client); }
int qvudps_uninit(void) { return UdpsEngine::instance().qvudps_uninit(); }

void qvudps_set_tea_keys(uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3) {
    UdpsEngine::instance().qvudps_set_tea_keys(k0, k1, k2, k3);
}

// Kept apart from the function above, whose key is the one replies are verified with.
void qvudps_set_setup_tea_keys(uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3) {
    UdpsEngine::instance().qvudps_set_setup_tea_keys(k0, k1, k2, k3);
}

}  // extern "C"
