#pragma once

#include <string>
#include <vector>

namespace zevok {

// The log file: every line of the log followed by CR LF, the last one too.
std::string logFileText(const std::vector<std::string> &lines);

} // namespace zevok
