#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

// A new, empty folder of the test's own under `in`: one named by the process id alone could be
// an earlier run's, left with its files by a run that was killed, and process ids come round
// again.
inline std::filesystem::path freshFolder(
    const std::string &prefix, const std::filesystem::path &in = std::filesystem::temp_directory_path())
{
    std::string pattern = (in / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder like " + pattern);
    return pattern;
}
