// The files kept in tests/data/: small inputs that once broke the library.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The bytes of tests/data/Name; empty when the file cannot be read.
inline std::vector<uint8_t> ReadTestData(const std::string& Name) {
    std::ifstream file(std::string(PELO_TEST_DATA_DIR) + "/" + Name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}
