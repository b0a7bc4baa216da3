#pragma once

#include <cstdint>
#include <string>

namespace zevok {

// The file version as two 32-bit words: major and minor in the most significant word,
// release and build in the least significant word, each number in 16 bits.
struct FileVersion {
    std::uint32_t ms = 0;
    std::uint32_t ls = 0;
};

constexpr FileVersion packFileVersion(int major, int minor, int release, int build)
{
    return { std::uint32_t(major & 0xFFFF) << 16 | std::uint32_t(minor & 0xFFFF),
        std::uint32_t(release & 0xFFFF) << 16 | std::uint32_t(build & 0xFFFF) };
}

inline std::string fileVersionText(FileVersion v)
{
    return std::to_string(v.ms >> 16) + "." + std::to_string(v.ms & 0xFFFF) + "."
        + std::to_string(v.ls >> 16) + "." + std::to_string(v.ls & 0xFFFF);
}

} // namespace zevok
