// The files kept in tests/data/: small inputs that once broke the library.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The bytes of tests/data/Name; empty when the file cannot be read.
inline std::vector<uint8_t> ReadTestData(const std::string& Name) {
    // Built up in place: gcc 12 warns falsely (-Warray-bounds) on the inlined chain of
    // temporaries that operator+ makes here.
    std::string path(PELO_TEST_DATA_DIR);
    path += '/';
    path += Name;
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}
