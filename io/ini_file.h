#pragma once

#include <cstdint>
#include <map>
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
    IniFile();
    // The text is kept as it is given (moved in where the caller has no more use for it).
    explicit IniFile(std::string text);
    explicit IniFile(std::string_view text)
        : IniFile(std::string(text))
    {
    }
    explicit IniFile(const char *text)
        : IniFile(std::string(text))
    {
    }

    // The value, or nothing when the section or the key is missing.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    bool hasSection(std::string_view section) const
    {
        return findSection(lowerName(section)).has_value();
    }
    void write(std::string_view section, std::string_view key, std::string_view value);
    std::string text() const;

private:
    // The text read stays as it is; a line is known by where it starts, 4 bytes a line, so a
    // hostile file of short lines or sections costs a small multiple of its size. Edits are
    // kept beside it: changed lines by number, keys added to a section in one list before the
    // line that follows its last key, new sections after the end. text() puts it together in
    // one pass, so saving over a file costs its size and the number of keys, not their product.
    struct Entry {
        std::uint32_t hash; // of the lower-case name; a key's also of its section's number
        std::uint32_t at; // a section's number, or a key's line (added: its place in addedKeys)
        bool operator<(const Entry &o) const { return hash != o.hash ? hash < o.hash : at < o.at; }
    };
    struct Insertion {
        std::uint32_t before; // the line the keys go before (lineCount(): the end)
        std::vector<std::string> lines;
    };
    struct AddedSection {
        std::string header;
        std::vector<std::string> lines;
    };
    struct AddedKey {
        std::uint32_t hash;
        std::uint32_t section; // original sections first, then added ones
        std::uint32_t index; // in its section's list of added lines
    };

    static std::string lowerName(std::string_view name); // trimmed, in lower case
    std::uint32_t lineCount() const { return std::uint32_t(lineStart.size() - 1); }
    std::string_view lineText(std::uint32_t line) const; // without its line end
    std::string_view lineEnd(std::uint32_t line) const;
    std::uint32_t sectionCount() const { return std::uint32_t(sectionFirst.size()); }
    std::uint32_t sectionEnd(std::uint32_t section) const;
    std::optional<std::uint32_t> findSection(std::string_view lowerName) const;
    struct KeyPlace {
        bool added; // in its section's list of added lines
        std::uint32_t index; // the line, or its place in that list
    };
    std::optional<KeyPlace> locateKey(std::uint32_t section, std::string_view lowerKey) const;
    std::string *findKey(std::uint32_t section, std::string_view lowerKey);
    std::vector<std::string> &addedLines(std::uint32_t section);

    std::string source;
    std::vector<std::uint32_t> lineStart; // and one more: the end of the text
    std::vector<std::uint32_t> sectionFirst; // section 0: the keys before the first header
    std::vector<Entry> sectionIndex, keyIndex; // sorted
    std::map<std::uint32_t, std::string> changed; // line -> its new text
    std::map<std::uint32_t, Insertion> inserted; // original section -> its added keys
    std::vector<AddedSection> addedSections;
    std::vector<Entry> addedSectionIndex; // at: original sections first, then added ones
    // By hash: a new file's thousands of keys are each looked up before they are added.
    std::unordered_multimap<std::uint32_t, AddedKey> addedKeys;
    bool endLastLine = false; // the text had no final line break and lines now follow it
};

// The integer and float readers of the fractal file, with the key's default.
int readInteger(const IniFile &ini, std::string_view section, std::string_view key, int fallback);
// The float as a double; text that is no number, or beyond the extended range, gives the
// default; beyond the range of a double throws "Floating point overflow". A value written
// with the other common separator ('.' or ',') reads too, since files travel between users.
double readFloat(const IniFile &ini, std::string_view section, std::string_view key,
    double fallback, char decimalSeparator);

} // namespace zevok
