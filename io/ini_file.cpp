#include "ini_file.h"

#include "error.h"
#include "float_text.h"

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

IniFile::IniFile(std::string_view text)
{
    sections.emplace_back(); // the keys before the first section
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = i;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        Line line { std::string(text.substr(i, end - i)), {} };
        if (end < text.size()) {
            if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
                line.eol = "\r\n";
            else
                line.eol = std::string(1, text[end]);
        }
        i = end + line.eol.size();
        if (auto name = sectionName(line.text)) {
            Section s;
            s.header = std::move(line);
            sections.push_back(std::move(s));
            sectionIndex.try_emplace(lower(*name), sections.size() - 1);
        } else {
            Section &s = sections.back();
            s.body.push_back(std::move(line));
            indexLine(s, s.body.size() - 1);
        }
    }
}

void IniFile::indexLine(Section &s, std::size_t at)
{
    if (auto k = keyName(s.body[at].text)) {
        s.keys.try_emplace(lower(*k), at);
        s.lastKey = long(at);
    }
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const
{
    const auto si = sectionIndex.find(lower(trim(section)));
    if (si == sectionIndex.end())
        return std::nullopt;
    const Section &s = sections[si->second];
    const auto ki = s.keys.find(lower(trim(key)));
    if (ki == s.keys.end())
        return std::nullopt;
    return valueOf(s.body[ki->second].text);
}

IniFile::Line *IniFile::lastLine()
{
    for (auto s = sections.rbegin(); s != sections.rend(); ++s) {
        if (!s->body.empty())
            return &s->body.back();
        if (s->header)
            return &*s->header;
    }
    return nullptr;
}

void IniFile::write(std::string_view section, std::string_view key, std::string_view value)
{
    if (sections.empty())
        sections.emplace_back();
    auto si = sectionIndex.find(lower(trim(section)));
    if (si == sectionIndex.end()) {
        // A new section goes at the end, after a line break if the file lacks a final one.
        if (Line *last = lastLine(); last && last->eol.empty())
            last->eol = "\r\n";
        Section s;
        s.header = Line { "[" + std::string(section) + "]", "\r\n" };
        sections.push_back(std::move(s));
        si = sectionIndex.emplace(lower(trim(section)), sections.size() - 1).first;
    }
    Section &s = sections[si->second];
    const std::string k = lower(trim(key));
    if (auto ki = s.keys.find(k); ki != s.keys.end()) {
        // The file's own spelling of the key is kept.
        Line &line = s.body[ki->second];
        const std::string name(*keyName(line.text));
        line.text = name + "=" + std::string(value);
        return;
    }
    const std::size_t at = std::size_t(s.lastKey + 1);
    Line *before = at == 0 ? &*s.header : &s.body[at - 1];
    if (before->eol.empty())
        before->eol = "\r\n";
    // Lines after the last key are no keys, so no index of a key moves.
    s.body.insert(
        s.body.begin() + long(at), Line { std::string(key) + "=" + std::string(value), "\r\n" });
    s.keys.emplace(k, at);
    s.lastKey = long(at);
}

std::string IniFile::text() const
{
    std::string out;
    for (const Section &s : sections) {
        if (s.header)
            out += s.header->text + s.header->eol;
        for (const Line &l : s.body)
            out += l.text + l.eol;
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
