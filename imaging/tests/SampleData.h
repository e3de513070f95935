// Sample data for the inflate's tests and benchmark: random bytes, text, and PNG-like image
// rows, made the same way on every run.
#pragma once

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace lantrix::test {

enum class Kind { Random, Text, Image };
inline const char* KindName(Kind kind) { return kind == Kind::Random ? "random" : kind == Kind::Text ? "text" : "image"; }

inline std::vector<std::uint8_t> RandomBytes(std::size_t size) {
    std::mt19937 random(15);
    std::vector<std::uint8_t> data(size);
    for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
    return data;
}

// Sentences of a small vocabulary with numbers, like logs and documents.
inline std::vector<std::uint8_t> TextBytes(std::size_t size) {
    static const char* const kWords[] = {"the",    "device", "sensor", "reads",  "value",  "alarm", "output", "relay",
                                         "humidity", "temperature", "of", "and", "is", "network", "address", "mask",
                                         "gateway", "trap",   "poll",   "interval", "graph", "name", "port", "setup"};
    std::mt19937 random(16);
    std::string text;
    while (text.size() < size) {
        text += kWords[random() % std::size(kWords)];
        const unsigned r = random() % 16;
        text += r == 0 ? ".\n" : r == 1 ? ", " : r == 2 ? " " + std::to_string(random() % 1000) + " " : " ";
    }
    text.resize(size);
    return {text.begin(), text.end()};
}

// PNG-like scanlines: 32-bit pixels of 512-pixel rows (a filter byte each), smooth gradients,
// flat areas, a little noise, and rows that repeat.
inline std::vector<std::uint8_t> ImageBytes(std::size_t size) {
    std::mt19937 random(17);
    std::vector<std::uint8_t> data;
    data.reserve(size + 4096);
    for (unsigned y = 0; data.size() < size; ++y) {
        data.push_back(static_cast<std::uint8_t>(y % 5 == 0 ? 0 : 1));
        for (unsigned x = 0; x < 512; ++x) {
            const bool flat = (x / 64 + y / 32) % 3 == 0;
            const unsigned noise = (y / 16) % 4 == 3 ? random() % 4 : 0;
            data.push_back(static_cast<std::uint8_t>(flat ? 200 : x / 2 + noise));
            data.push_back(static_cast<std::uint8_t>(flat ? 120 : y + noise));
            data.push_back(static_cast<std::uint8_t>(flat ? 40 : (x + y) / 4));
            data.push_back(static_cast<std::uint8_t>(x < 16 ? x * 16 : 255));
        }
    }
    data.resize(size);
    return data;
}

inline std::vector<std::uint8_t> SampleBytes(Kind kind, std::size_t size) {
    return kind == Kind::Random ? RandomBytes(size) : kind == Kind::Text ? TextBytes(size) : ImageBytes(size);
}

}  // namespace lantrix::test
