// What the kernel says of this process's memory, for tests that bound what a load takes.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

// A line of /proc/self/status in bytes ("VmRSS", "VmHWM"); -1 when it cannot be read.
inline int64_t StatusBytes(const std::string& Key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(Key + ":"))
            return std::stoll(line.substr(Key.size() + 1)) * 1024;
    return -1;
}
