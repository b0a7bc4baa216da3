#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
    // A line is a piece of the source text or, once edited, one of `edits`: 16 bytes a line,
    // so a hostile file of short lines costs a small multiple of its size.
    struct Line {
        std::uint32_t start = 0; // in source, or in edits when edited
        std::uint32_t length = 0;
        std::uint8_t eol = 0; // 0 none (the last line), 1 CR LF, 2 LF, 3 CR
        bool edited = false;
    };
    struct Section {
        bool hasHeader = false; // the keys before the first section have none
        Line header;
        std::vector<Line> body;
        long lastKey = -1;
    };
    // Names are found by the hash of their lower-case form, then compared.
    struct Entry {
        std::uint64_t hash;
        std::uint32_t section;
        std::uint32_t line; // for a section: unused
        bool operator<(const Entry &o) const { return hash < o.hash; }
    };

    std::string_view lineText(const Line &l) const;
    Line addEdit(std::string_view text, std::uint8_t eol);
    const Entry *findSection(std::string_view lowerName) const;
    const Entry *findKey(std::size_t section, std::string_view lowerKey) const;
    Line *lastLine();

    std::string source;
    std::string edits; // the text of edited and added lines, one after another
    std::vector<Section> sections;
    // Sorted once after reading; names added by write() go to the small unsorted tails.
    std::vector<Entry> sectionIndex, keyIndex;
    std::vector<Entry> addedSections, addedKeys;
};

// The integer and float readers of the fractal file, with the key's default.
int readInteger(const IniFile &ini, std::string_view section, std::string_view key, int fallback);
// The float as a double; text that is no number, or beyond the extended range, gives the
// default; beyond the range of a double throws "Floating point overflow". A value written
// with the other common separator ('.' or ',') reads too, since files travel between users.
double readFloat(const IniFile &ini, std::string_view section, std::string_view key,
    double fallback, char decimalSeparator);

} // namespace zevok
