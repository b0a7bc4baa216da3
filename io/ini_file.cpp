#include "ini_file.h"

#include "error.h"
#include "float_text.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zevok {

namespace {

    bool isBlank(char c) { return c == ' ' || c == '\t'; }

    std::string_view trim(std::string_view s)
    {
        while (!s.empty() && isBlank(s.front()))
            s.remove_prefix(1);
        while (!s.empty() && isBlank(s.back()))
            s.remove_suffix(1);
        return s;
    }

    std::string lower(std::string_view s)
    {
        std::string out(s);
        for (char &c : out)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        return out;
    }

    bool isComment(std::string_view t) { return !t.empty() && t.front() == ';'; }

    std::optional<std::string_view> sectionName(std::string_view line)
    {
        const std::string_view t = trim(line);
        if (t.empty() || t.front() != '[')
            return std::nullopt;
        std::string_view name = t.substr(1);
        // A header missing its "]" still names a section.
        const std::size_t close = name.find(']');
        if (close != std::string_view::npos)
            name = name.substr(0, close);
        return trim(name);
    }

    // The key of a key line; a line without "=" is a key with an empty value.
    std::optional<std::string_view> keyName(std::string_view line)
    {
        const std::string_view t = trim(line);
        if (t.empty() || isComment(t))
            return std::nullopt;
        const std::size_t eq = t.find('=');
        const std::string_view k = trim(t.substr(0, eq));
        if (k.empty())
            return std::nullopt;
        return k;
    }

    std::string valueOf(std::string_view line)
    {
        const std::string_view t = trim(line);
        const std::size_t eq = t.find('=');
        if (eq == std::string_view::npos)
            return {};
        std::string_view v = trim(t.substr(eq + 1));
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        return std::string(v);
    }

} // namespace

namespace {

    // FNV-1a of the lower-case form of a name, without making that form.
    std::uint32_t lowerHash(std::string_view name, std::uint32_t h = 2166136261u)
    {
        for (unsigned char c : name)
            h = (h ^ (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c)) * 16777619u;
        return h;
    }

    std::uint32_t keyHash(std::uint32_t section, std::string_view key)
    {
        std::uint32_t h = 2166136261u;
        for (int i = 0; i < 4; ++i)
            h = (h ^ (section >> (8 * i) & 0xFF)) * 16777619u;
        return lowerHash(key, h);
    }

    bool sameLower(std::string_view name, std::string_view lowerName)
    {
        if (name.size() != lowerName.size())
            return false;
        for (std::size_t i = 0; i < name.size(); ++i) {
            const char c = name[i];
            if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != lowerName[i])
                return false;
        }
        return true;
    }

    bool hashBefore(const auto &a, const auto &b) { return a.hash < b.hash; }

    constexpr std::string_view NewLineEnd = "\r\n";

} // namespace

IniFile::IniFile()
    : IniFile(std::string())
{
}

IniFile::IniFile(std::string text)
    : source(std::move(text))
{
    if (source.size() >= UINT32_MAX)
        throw std::length_error("INI text too large");
    // Each line in turn: where it starts, its text and where the next one starts. CR LF, LF and
    // CR end a line.
    const auto eachLine = [this](auto &&onLine) {
        const char *const text = source.data();
        const std::size_t size = source.size();
        std::size_t i = 0;
        while (i < size) {
            std::size_t end = i;
            while (end < size && text[end] != '\r' && text[end] != '\n')
                ++end;
            std::size_t next = end;
            if (end < size)
                next += text[end] == '\r' && end + 1 < size && text[end + 1] == '\n' ? 2 : 1;
            onLine(i, std::string_view(text + i, end - i));
            i = next;
        }
    };
    // Counted first, so every list is made at its size once: no list ever holds spare room.
    std::size_t lines = 0, sections = 0, keys = 0;
    eachLine([&](std::size_t, std::string_view t) {
        ++lines;
        if (sectionName(t))
            ++sections;
        else if (keyName(t))
            ++keys;
    });
    lineStart.reserve(lines + 1);
    sectionFirst.reserve(sections + 1);
    sectionIndex.reserve(sections);
    keyIndex.reserve(keys);
    sectionFirst.push_back(0); // the keys before the first section
    eachLine([&](std::size_t start, std::string_view t) {
        const auto line = std::uint32_t(lineStart.size());
        lineStart.push_back(std::uint32_t(start));
        if (auto name = sectionName(t)) {
            sectionIndex.push_back({ lowerHash(*name), std::uint32_t(sectionFirst.size()) });
            sectionFirst.push_back(line);
        } else if (auto k = keyName(t)) {
            keyIndex.push_back({ keyHash(std::uint32_t(sectionFirst.size() - 1), *k), line });
        }
    });
    lineStart.push_back(std::uint32_t(source.size()));
    // By name, then by place: of equal names the first in the file comes first, and wins.
    std::sort(sectionIndex.begin(), sectionIndex.end());
    std::sort(keyIndex.begin(), keyIndex.end());
}

std::string IniFile::lowerName(std::string_view name) { return lower(trim(name)); }

std::string_view IniFile::lineText(std::uint32_t line) const
{
    const std::string_view whole(
        source.data() + lineStart[line], lineStart[line + 1] - lineStart[line]);
    return whole.substr(0, whole.size() - lineEnd(line).size());
}

std::string_view IniFile::lineEnd(std::uint32_t line) const
{
    // A line's text holds no CR or LF: what it ends with is its line end.
    const std::uint32_t from = lineStart[line], to = lineStart[line + 1];
    std::uint32_t n = 0;
    if (to > from && source[to - 1] == '\n')
        n = to - 1 > from && source[to - 2] == '\r' ? 2 : 1;
    else if (to > from && source[to - 1] == '\r')
        n = 1;
    return std::string_view(source.data() + to - n, n);
}

std::uint32_t IniFile::sectionEnd(std::uint32_t section) const
{
    return section + 1 < sectionCount() ? sectionFirst[section + 1] : lineCount();
}

std::optional<std::uint32_t> IniFile::findSection(std::string_view lowerName) const
{
    const Entry want { lowerHash(lowerName), 0 };
    const auto [from, to] = std::equal_range(
        sectionIndex.begin(), sectionIndex.end(), want, hashBefore<Entry, Entry>);
    for (auto e = from; e != to; ++e)
        if (sameLower(*sectionName(lineText(sectionFirst[e->at])), lowerName))
            return e->at;
    for (const Entry &e : addedSectionIndex)
        if (e.hash == want.hash
            && sameLower(*sectionName(addedSections[e.at - sectionCount()].header), lowerName))
            return e.at;
    return std::nullopt;
}

std::vector<std::string> &IniFile::addedLines(std::uint32_t section)
{
    if (section >= sectionCount())
        return addedSections[section - sectionCount()].lines;
    auto [it, isNew] = inserted.try_emplace(section);
    if (isNew) {
        // Added keys follow the section's last key, or its header when it has none.
        const std::uint32_t first = section == 0 ? 0 : sectionFirst[section] + 1;
        std::uint32_t before = first;
        for (std::uint32_t l = sectionEnd(section); l > first; --l)
            if (keyName(lineText(l - 1))) {
                before = l;
                break;
            }
        it->second.before = before;
        if (before == lineCount() && before > 0 && lineEnd(before - 1).empty())
            endLastLine = true;
    }
    return it->second.lines;
}

// Where a key of a section is: a line as read (and maybe changed since), or an added line.
std::optional<IniFile::KeyPlace> IniFile::locateKey(
    std::uint32_t section, std::string_view lowerKey) const
{
    const std::uint32_t h = keyHash(section, lowerKey);
    if (section < sectionCount()) {
        const auto [from, to] = std::equal_range(
            keyIndex.begin(), keyIndex.end(), Entry { h, 0 }, hashBefore<Entry, Entry>);
        for (auto e = from; e != to; ++e)
            if (e->at >= sectionFirst[section] && e->at < sectionEnd(section)
                && sameLower(*keyName(lineText(e->at)), lowerKey))
                return KeyPlace { false, e->at };
    }
    for (auto [at, last] = addedKeys.equal_range(h); at != last; ++at)
        if (const AddedKey &k = at->second; k.section == section) {
            const std::string &line = section < sectionCount()
                ? inserted.at(section).lines[k.index]
                : addedSections[section - sectionCount()].lines[k.index];
            const auto name = keyName(line); // none for a key written with an empty name
            if (name && sameLower(*name, lowerKey))
                return KeyPlace { true, k.index };
        }
    return std::nullopt;
}

// The current text of a key's line, to be rewritten.
std::string *IniFile::findKey(std::uint32_t section, std::string_view lowerKey)
{
    const std::optional<KeyPlace> at = locateKey(section, lowerKey);
    if (!at)
        return nullptr;
    if (at->added)
        return &addedLines(section)[at->index];
    auto [line, isNew] = changed.try_emplace(at->index);
    if (isNew)
        line->second = lineText(at->index);
    return &line->second;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const
{
    const std::optional<std::uint32_t> s = findSection(lower(trim(section)));
    if (!s)
        return std::nullopt;
    const std::optional<KeyPlace> at = locateKey(*s, lower(trim(key)));
    if (!at)
        return std::nullopt;
    if (at->added)
        return valueOf(*s < sectionCount() ? inserted.at(*s).lines[at->index]
                                           : addedSections[*s - sectionCount()].lines[at->index]);
    const auto c = changed.find(at->index);
    return valueOf(c != changed.end() ? std::string_view(c->second) : lineText(at->index));
}

void IniFile::write(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string sectionLower = lower(trim(section));
    std::optional<std::uint32_t> s = findSection(sectionLower);
    if (!s) {
        // A new section goes at the end, after a line break if the file lacks a final one.
        if (lineCount() > 0 && lineEnd(lineCount() - 1).empty())
            endLastLine = true;
        addedSections.push_back({ "[" + std::string(section) + "]", {} });
        s = sectionCount() + std::uint32_t(addedSections.size() - 1);
        addedSectionIndex.push_back({ lowerHash(sectionLower), *s });
    }
    const std::string k = lower(trim(key));
    if (std::string *line = findKey(*s, k)) {
        // The file's own spelling of the key is kept.
        *line = std::string(*keyName(*line)) + "=" + std::string(value);
        return;
    }
    std::vector<std::string> &lines = addedLines(*s);
    lines.push_back(std::string(key) + "=" + std::string(value));
    const std::uint32_t h = keyHash(*s, k);
    addedKeys.emplace(h, AddedKey { h, *s, std::uint32_t(lines.size() - 1) });
}

std::string IniFile::text() const
{
    std::string out;
    std::size_t extra = 0;
    for (const auto &[line, text] : changed)
        extra += text.size();
    for (const auto &[section, ins] : inserted)
        for (const std::string &l : ins.lines)
            extra += l.size() + 2;
    for (const AddedSection &a : addedSections) {
        extra += a.header.size() + 2;
        for (const std::string &l : a.lines)
            extra += l.size() + 2;
    }
    out.reserve(source.size() + extra + 2);
    const auto putAdded = [&out](const std::vector<std::string> &lines) {
        for (const std::string &l : lines) {
            out += l;
            out += NewLineEnd;
        }
    };
    auto ins = inserted.begin();
    auto change = changed.begin();
    for (std::uint32_t n = 0; n < lineCount(); ++n) {
        for (; ins != inserted.end() && ins->second.before == n; ++ins)
            putAdded(ins->second.lines);
        if (change != changed.end() && change->first == n) {
            out += change->second;
            ++change;
        } else {
            out += lineText(n);
        }
        const std::string_view end = lineEnd(n);
        out += end.empty() && endLastLine ? NewLineEnd : end;
    }
    for (; ins != inserted.end(); ++ins)
        putAdded(ins->second.lines);
    for (const AddedSection &a : addedSections) {
        out += a.header;
        out += NewLineEnd;
        putAdded(a.lines);
    }
    return out;
}

int readInteger(const IniFile &ini, std::string_view section, std::string_view key, int fallback)
{
    const auto v = ini.value(section, key);
    if (!v)
        return fallback;
    return parseInteger(*v).value_or(fallback);
}

double readFloat(
    const IniFile &ini, std::string_view section, std::string_view key, double fallback, char sep)
{
    const auto v = ini.value(section, key);
    if (!v)
        return fallback;
    FloatReading r = parseFloat(*v, sep);
    if (r.status == FloatReading::Status::NotANumber && (sep == '.' || sep == ','))
        r = parseFloat(*v, sep == '.' ? ',' : '.');
    if (r.status != FloatReading::Status::Ok)
        return fallback;
    const double d = double(r.value);
    if (std::isinf(d))
        throw PlatformError("Floating point overflow");
    return d;
}

} // namespace zevok
