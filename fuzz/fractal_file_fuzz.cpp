// libFuzzer target: the INI layer and the fractal file loader on arbitrary bytes.
#include "error.h"
#include "explorer.h"
#include "fractal_file.h"
#include "ini_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    static zevok::NullControls controls;
    static zevok::Explorer e(controls);
    try {
        zevok::loadFractalText(e, text);
    } catch (const zevok::PlatformError &) {
        // the overflow error is the one expected failure
    }
    if (e.maxIteration < 1 || e.maxIteration > 599 || e.functionIndex < -1 || e.functionIndex > 1)
        __builtin_trap();
    zevok::IniFile ini(text);
    const std::string first = ini.text();
    if (first != text) // reading and writing back changes nothing
        __builtin_trap();
    ini.write("Gradient", "7R", "1");
    ini.write("New Section", "k", "v");
    if (ini.value("gradient", "7r") != std::string("1"))
        __builtin_trap();
    return 0;
}
