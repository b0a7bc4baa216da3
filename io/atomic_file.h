#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zevok {

struct WriteFailure {
    enum class Stage { Create, Write } stage;
    std::string reason; // the system's text
};

// Writes the whole file or nothing: the data go to a temporary file in the same folder, which
// then replaces the target. On failure the old file is left exactly as it was.
std::optional<WriteFailure> writeFileAtomically(const std::string &path, std::string_view data);

// The same, with the platform's messages: "Cannot create file "<path>". <reason>" or
// "Stream write error", thrown as PlatformError.
void writeFileOrThrow(const std::string &path, std::string_view data);

// Reads a whole file; empty when it cannot be read.
std::optional<std::string> readWholeFile(const std::string &path);

} // namespace zevok
