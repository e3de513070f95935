// Small helpers of the component tests: test data files and the number of a raised error.
#pragma once

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/runtime/VbError.h"

namespace comtest {

// The bytes of a file in this folder's data/.
inline std::vector<std::uint8_t> readData(const std::string& name) {
    std::ifstream in(std::string(LANTRIX_TEST_DATA) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The number of the VbError the action raises (0: none).
inline std::int32_t errorNumberOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const platform::VbError& error) {
        return error.number();
    }
    return 0;
}

}  // namespace comtest
