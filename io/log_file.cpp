#include "log_file.h"

namespace zevok {

std::string logFileText(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\r\n";
    return text;
}

} // namespace zevok
