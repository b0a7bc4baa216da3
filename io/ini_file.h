#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zevok {

// An INI text edited in place, key by key, the way the fractal file relies on: names match
// without regard to case; blanks around names and values and one pair of outer quotes are
// ignored; ";" starts a comment line; the first of duplicate keys and sections wins; CR LF,
// LF and CR end lines. Writing a key changes only that key's line, or adds the key after the
// last key of its section, or adds the section at the end; everything else stays as it was.
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(std::string_view text);

    // The value, or nothing when the section or the key is missing.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    void write(std::string_view section, std::string_view key, std::string_view value);
    std::string text() const;

private:
    struct Line {
        std::string text;
        std::string eol; // "\r\n", "\n", "\r", or "" for a last line without a break
    };
    struct Section {
        std::optional<Line> header; // none for the keys before the first section
        std::vector<Line> body;
        std::unordered_map<std::string, std::size_t> keys; // lower-case key -> first line
        long lastKey = -1;
    };
    void indexLine(Section &s, std::size_t at);
    Line *lastLine();

    std::vector<Section> sections;
    std::unordered_map<std::string, std::size_t> sectionIndex; // lower-case name -> first
};

// The integer and float readers of the fractal file, with the key's default.
int readInteger(const IniFile &ini, std::string_view section, std::string_view key, int fallback);
// The float as a double; text that is no number, or beyond the extended range, gives the
// default; beyond the range of a double throws "Floating point overflow". A value written
// with the other common separator ('.' or ',') reads too, since files travel between users.
double readFloat(const IniFile &ini, std::string_view section, std::string_view key,
    double fallback, char decimalSeparator);

} // namespace zevok
