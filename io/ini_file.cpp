#include "ini_file.h"

#include "error.h"
#include "float_text.h"

#include <algorithm>
#include <cmath>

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

    const char *const EolText[4] = { "", "\r\n", "\n", "\r" };

    std::uint64_t hashOf(std::string_view lowerName, std::uint64_t seed = 1469598103934665603ull)
    {
        std::uint64_t h = seed;
        for (unsigned char c : lowerName)
            h = (h ^ c) * 1099511628211ull;
        return h;
    }

    std::uint64_t keyHash(std::size_t section, std::string_view lowerKey)
    {
        return hashOf(lowerKey, hashOf(std::to_string(section)));
    }

    bool sameLower(std::string_view name, std::string_view lowerName)
    {
        return lower(name) == lowerName;
    }

} // namespace

std::string_view IniFile::lineText(const Line &l) const
{
    return std::string_view(l.edited ? edits : source).substr(l.start, l.length);
}

IniFile::Line IniFile::addEdit(std::string_view text, std::uint8_t eol)
{
    Line l { std::uint32_t(edits.size()), std::uint32_t(text.size()), eol, true };
    edits += text;
    return l;
}

IniFile::IniFile(std::string_view text)
    : source(text)
{
    sections.emplace_back(); // the keys before the first section
    std::size_t i = 0;
    while (i < source.size()) {
        std::size_t end = i;
        while (end < source.size() && source[end] != '\r' && source[end] != '\n')
            ++end;
        Line line { std::uint32_t(i), std::uint32_t(end - i), 0, false };
        std::size_t next = end;
        if (end < source.size()) {
            if (source[end] == '\r' && end + 1 < source.size() && source[end + 1] == '\n') {
                line.eol = 1;
                next += 2;
            } else {
                line.eol = source[end] == '\n' ? 2 : 3;
                next += 1;
            }
        }
        i = next;
        const std::string_view t = lineText(line);
        if (auto name = sectionName(t)) {
            Section s;
            s.hasHeader = true;
            s.header = line;
            sections.push_back(std::move(s));
            sectionIndex.push_back({ hashOf(lower(*name)), std::uint32_t(sections.size() - 1), 0 });
        } else {
            Section &s = sections.back();
            s.body.push_back(line);
            if (auto k = keyName(t)) {
                keyIndex.push_back({ keyHash(sections.size() - 1, lower(*k)),
                    std::uint32_t(sections.size() - 1), std::uint32_t(s.body.size() - 1) });
                s.lastKey = long(s.body.size() - 1);
            }
        }
    }
    // Stable: of equal names the first in the file comes first, and the first wins.
    std::stable_sort(sectionIndex.begin(), sectionIndex.end());
    std::stable_sort(keyIndex.begin(), keyIndex.end());
}

const IniFile::Entry *IniFile::findSection(std::string_view lowerName) const
{
    const std::uint64_t h = hashOf(lowerName);
    const auto [from, to]
        = std::equal_range(sectionIndex.begin(), sectionIndex.end(), Entry { h, 0, 0 });
    for (auto e = from; e != to; ++e)
        if (sameLower(*sectionName(lineText(sections[e->section].header)), lowerName))
            return &*e;
    for (const Entry &e : addedSections)
        if (e.hash == h && sameLower(*sectionName(lineText(sections[e.section].header)), lowerName))
            return &e;
    return nullptr;
}

const IniFile::Entry *IniFile::findKey(std::size_t section, std::string_view lowerKey) const
{
    const std::uint64_t h = keyHash(section, lowerKey);
    const auto matches = [&](const Entry &e) {
        return e.hash == h && e.section == section
            && sameLower(*keyName(lineText(sections[section].body[e.line])), lowerKey);
    };
    const auto [from, to] = std::equal_range(keyIndex.begin(), keyIndex.end(), Entry { h, 0, 0 });
    for (auto e = from; e != to; ++e)
        if (matches(*e))
            return &*e;
    for (const Entry &e : addedKeys)
        if (matches(e))
            return &e;
    return nullptr;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const
{
    const Entry *s = findSection(lower(trim(section)));
    if (!s)
        return std::nullopt;
    const Entry *k = findKey(s->section, lower(trim(key)));
    if (!k)
        return std::nullopt;
    return valueOf(lineText(sections[s->section].body[k->line]));
}

IniFile::Line *IniFile::lastLine()
{
    for (auto s = sections.rbegin(); s != sections.rend(); ++s) {
        if (!s->body.empty())
            return &s->body.back();
        if (s->hasHeader)
            return &s->header;
    }
    return nullptr;
}

void IniFile::write(std::string_view section, std::string_view key, std::string_view value)
{
    if (sections.empty())
        sections.emplace_back();
    const std::string sectionLower = lower(trim(section));
    const Entry *se = findSection(sectionLower);
    if (!se) {
        // A new section goes at the end, after a line break if the file lacks a final one.
        if (Line *last = lastLine(); last && last->eol == 0)
            last->eol = 1;
        Section s;
        s.hasHeader = true;
        s.header = addEdit("[" + std::string(section) + "]", 1);
        sections.push_back(std::move(s));
        addedSections.push_back({ hashOf(sectionLower), std::uint32_t(sections.size() - 1), 0 });
        se = &addedSections.back();
    }
    const std::size_t si = se->section;
    const std::string k = lower(trim(key));
    if (const Entry *ke = findKey(si, k)) {
        // The file's own spelling of the key is kept.
        Line &line = sections[si].body[ke->line];
        const std::string name(*keyName(lineText(line)));
        line = addEdit(name + "=" + std::string(value), line.eol);
        return;
    }
    Section &s = sections[si];
    const std::size_t at = std::size_t(s.lastKey + 1);
    Line &before = at == 0 ? s.header : s.body[at - 1];
    if (before.eol == 0)
        before.eol = 1;
    // Lines after the last key are no keys, so no index of a key moves.
    s.body.insert(
        s.body.begin() + long(at), addEdit(std::string(key) + "=" + std::string(value), 1));
    addedKeys.push_back({ keyHash(si, k), std::uint32_t(si), std::uint32_t(at) });
    s.lastKey = long(at);
}

std::string IniFile::text() const
{
    std::string out;
    out.reserve(source.size() + edits.size());
    const auto put = [&](const Line &l) {
        out += lineText(l);
        out += EolText[l.eol];
    };
    for (const Section &s : sections) {
        if (s.hasHeader)
            put(s.header);
        for (const Line &l : s.body)
            put(l);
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
