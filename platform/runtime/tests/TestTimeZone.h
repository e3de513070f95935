// A time zone for tests: TZ set to a POSIX zone text (so no zone database is needed) for one
// scope, then put back, so the C library's local times are predictable.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace platform::testing {

class InTimeZone {
public:
    explicit InTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~InTimeZone() {
        if (saved_) ::setenv("TZ", saved_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    InTimeZone(const InTimeZone&) = delete;
    InTimeZone& operator=(const InTimeZone&) = delete;

private:
    std::optional<std::string> saved_;
};

}  // namespace platform::testing
