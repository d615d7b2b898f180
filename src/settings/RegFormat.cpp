// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegFormat.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::string_view kVersion5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kRegedit4 = "REGEDIT4";
constexpr size_t kHexLineWidth = 80; // where the registry editor wraps hex data

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsValidUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t extra = 0;
        char32_t code = c;
        char32_t minimum = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c >> 5) == 0x6) {
            extra = 1, code = c & 0x1F, minimum = 0x80;
        } else if ((c >> 4) == 0xE) {
            extra = 2, code = c & 0x0F, minimum = 0x800;
        } else if ((c >> 3) == 0x1E) {
            extra = 3, code = c & 0x07, minimum = 0x10000;
        } else {
            return false;
        }
        if (i + extra >= s.size())
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if ((next >> 6) != 0x2)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
            return false;
        i += extra + 1;
    }
    return true;
}

void AppendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The file's text as UTF-8, whatever its encoding.
std::string DecodeText(std::string_view bytes)
{
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        if (bytes.size() % 2 != 0)
            throw tRegParseError(0, "UTF-16 text of odd length");
        std::u16string units;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8));
        return Utf16ToUtf8(units);
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    std::string text; // 8-bit: taken as Latin-1
    for (char c : bytes)
        AppendUtf8(text, static_cast<unsigned char>(c));
    return text;
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<uint32_t> ParseHexNumber(std::string_view s, size_t maxDigits)
{
    if (s.empty() || s.size() > maxDigits)
        return std::nullopt;
    uint32_t value = 0;
    for (char c : s) {
        const int d = HexDigit(c);
        if (d < 0)
            return std::nullopt;
        value = value * 16 + static_cast<uint32_t>(d);
    }
    return value;
}

// A quoted string from s[0] == '"'; advances past the closing quote.
std::optional<std::string> ParseQuoted(std::string_view s, size_t &end)
{
    std::string text;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            text += s[++i];
        } else if (s[i] == '"') {
            end = i + 1;
            return text;
        } else {
            text += s[i];
        }
    }
    return std::nullopt;
}

std::vector<uint8_t> Utf16Bytes(std::string_view utf8, bool terminate)
{
    std::vector<uint8_t> bytes;
    std::u16string units = Utf8ToUtf16(utf8);
    if (terminate)
        units += u'\0';
    for (char16_t u : units) {
        bytes.push_back(static_cast<uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    return bytes;
}

tRegValue ParseValueData(size_t line, std::string name, std::string_view data)
{
    tRegValue value{std::move(name), kRegSz, {}};
    if (!data.empty() && data.front() == '"') {
        size_t end = 0;
        const auto text = ParseQuoted(data, end);
        if (!text || !Trim(data.substr(end)).empty())
            throw tRegParseError(line, "malformed string value");
        value.data = Utf16Bytes(*text, true);
        return value;
    }
    if (data.substr(0, 6) == "dword:") {
        const auto number = ParseHexNumber(data.substr(6), 8);
        if (!number)
            throw tRegParseError(line, "malformed dword value");
        value.type = kRegDword;
        for (int shift = 0; shift < 32; shift += 8)
            value.data.push_back(static_cast<uint8_t>(*number >> shift));
        return value;
    }
    if (data.substr(0, 3) != "hex")
        throw tRegParseError(line, "unknown value data");
    data.remove_prefix(3);
    value.type = kRegBinary;
    if (!data.empty() && data.front() == '(') {
        const size_t close = data.find(')');
        const auto type = close == std::string_view::npos ? std::nullopt : ParseHexNumber(data.substr(1, close - 1), 8);
        if (!type)
            throw tRegParseError(line, "malformed value type");
        value.type = *type;
        data.remove_prefix(close + 1);
    }
    if (data.empty() || data.front() != ':')
        throw tRegParseError(line, "malformed hex value");
    data.remove_prefix(1);
    data = Trim(data);
    while (!data.empty()) {
        const size_t comma = data.find(',');
        const std::string_view byte = Trim(data.substr(0, comma));
        // Exactly two digits, as the registry editor writes them: a file cut
        // short inside its last byte must not read as another number.
        const auto number = byte.size() == 2 ? ParseHexNumber(byte, 2) : std::nullopt;
        if (!number)
            throw tRegParseError(line, "malformed hex byte");
        value.data.push_back(static_cast<uint8_t>(*number));
        if (comma == std::string_view::npos)
            break;
        data.remove_prefix(comma + 1);
        if (Trim(data).empty())
            throw tRegParseError(line, "hex data ends in a comma");
    }
    return value;
}

std::string Escape(std::string_view name)
{
    std::string escaped;
    for (char c : name) {
        if (c == '\\' || c == '"')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// A REG_SZ that reads back as the same bytes from its quoted form.
std::optional<std::string> PlainString(const std::vector<uint8_t> &data)
{
    if (data.size() < 2 || data.size() % 2 != 0 || data[data.size() - 1] != 0 || data[data.size() - 2] != 0)
        return std::nullopt;
    std::u16string units;
    for (size_t i = 0; i + 2 < data.size(); i += 2) {
        const char16_t u = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (u == 0 || u == u'\r' || u == u'\n')
            return std::nullopt;
        units += u;
    }
    std::string text = Utf16ToUtf8(units);
    if (Utf16Bytes(text, true) != data)
        return std::nullopt;
    return text;
}

void WriteKey(std::string &out, const tRegKey &key, const std::string &path)
{
    // A key that only leads to others is made by their sections, as in the
    // registry editor's own exports.
    if (!key.values().empty() || key.children().empty())
        out += "[" + path + "]\r\n";
    for (const tRegValue &value : key.values()) {
        std::string line = value.name.empty() ? std::string("@=") : "\"" + Escape(value.name) + "\"=";
        const auto text = value.type == kRegSz ? PlainString(value.data) : std::nullopt;
        if (text) {
            line += "\"" + Escape(*text) + "\"";
        } else if (value.type == kRegDword && value.data.size() == 4) {
            char digits[9];
            const uint32_t number = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                                    (static_cast<uint32_t>(value.data[3]) << 24);
            std::snprintf(digits, sizeof digits, "%08x", number);
            line += "dword:";
            line += digits;
        } else {
            if (value.type == kRegBinary) {
                line += "hex:";
            } else {
                char type[16];
                std::snprintf(type, sizeof type, "hex(%x):", value.type);
                line += type;
            }
            for (size_t i = 0; i < value.data.size(); ++i) {
                char byte[4];
                std::snprintf(byte, sizeof byte, "%02x", value.data[i]);
                line += byte;
                if (i + 1 < value.data.size()) {
                    line += ',';
                    if (line.size() >= kHexLineWidth - 4) {
                        out += line + "\\\r\n";
                        line = "  ";
                    }
                }
            }
        }
        out += line + "\r\n";
    }
    if (!key.values().empty() || key.children().empty())
        out += "\r\n";
    for (const auto &[name, child] : key.children())
        WriteKey(out, *child, path + "\\" + child->name());
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string units;
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        char32_t code = c;
        size_t extra = 0;
        if (c >= 0xF0) {
            code = c & 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            code = c & 0x0F;
            extra = 2;
        } else if (c >= 0xC0) {
            code = c & 0x1F;
            extra = 1;
        }
        for (size_t k = 1; k <= extra && i + k < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += extra + 1;
        if (code >= 0x10000) {
            code -= 0x10000;
            units += static_cast<char16_t>(0xD800 + (code >> 10));
            units += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            units += static_cast<char16_t>(code);
        }
    }
    return units;
}

std::string Utf16ToUtf8(std::u16string_view units)
{
    std::string text;
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t code = units[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        AppendUtf8(text, code);
    }
    return text;
}

namespace {

// The file's lines one at a time, so that a file of millions of empty lines
// costs no more memory than its text.
class tLineCursor {
public:
    explicit tLineCursor(std::string_view text) : text_(text) {}

    bool Next(std::string_view &line)
    {
        if (start_ > text_.size())
            return false;
        size_t end = text_.find_first_of("\r\n", start_);
        if (end == std::string_view::npos)
            end = text_.size();
        line = text_.substr(start_, end - start_);
        if (end < text_.size() && text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n')
            ++end;
        start_ = end + 1;
        ++number_;
        return true;
    }
    size_t Number() const { return number_; }

private:
    std::string_view text_;
    size_t start_ = 0;
    size_t number_ = 0;
};

} // namespace

void ParseRegFile(std::string_view bytes, tRegistryTree &tree, std::vector<std::string> *skipped)
{
    const std::string text = DecodeText(bytes);
    tLineCursor lines(text);
    std::string_view raw;
    bool found = false;
    while (lines.Next(raw)) {
        if (!Trim(raw).empty()) {
            found = true;
            break;
        }
    }
    if (!found)
        throw tRegParseError(1, "empty file");
    const std::string_view header = Trim(raw);
    if (header != kVersion5 && header != kRegedit4)
        throw tRegParseError(lines.Number(), "not a registry file");

    tRegKey *current = nullptr;
    std::string logical;
    while (lines.Next(raw)) {
        const size_t lineNumber = lines.Number();
        logical.assign(Trim(raw));
        // Data continued over lines with a trailing backslash. Whether the
        // line holds hex data is known from its first part, so a value of
        // many continued lines is gathered in linear time.
        if (logical.find("=hex") != std::string::npos) {
            while (!logical.empty() && logical.back() == '\\' && lines.Next(raw)) {
                logical.pop_back();
                logical += Trim(raw);
            }
        }
        const std::string_view line = logical;
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                throw tRegParseError(lineNumber, "malformed key line");
            std::string_view path = line.substr(1, line.size() - 2);
            // A key no registry can hold is skipped with its values, and the
            // rest of the file is read: one bad key hides no other set.
            if (static_cast<size_t>(std::count(path.begin(), path.end(), '\\')) >= kMaxKeyDepth) {
                current = nullptr;
                if (skipped)
                    skipped->push_back("line " + std::to_string(lineNumber) + ": key nested deeper than 512 levels");
                continue;
            }
            if (!path.empty() && path.front() == '-') {
                tree.Delete(path.substr(1));
                current = nullptr;
                continue;
            }
            current = tree.Create(path);
            if (!current && skipped)
                skipped->push_back("line " + std::to_string(lineNumber) +
                                   ": a key name that is empty or longer than 255 characters");
            continue;
        }
        std::string name;
        size_t end = 0;
        if (line.front() == '@') {
            end = 1;
        } else if (line.front() == '"') {
            const auto quoted = ParseQuoted(line, end);
            if (!quoted)
                throw tRegParseError(lineNumber, "malformed value name");
            name = *quoted;
        } else {
            throw tRegParseError(lineNumber, "unexpected text");
        }
        std::string_view rest = Trim(line.substr(end));
        if (rest.empty() || rest.front() != '=')
            throw tRegParseError(lineNumber, "value without '='");
        rest = Trim(rest.substr(1));
        if (rest == "-") {
            if (current)
                current->DeleteValue(name);
            continue;
        }
        tRegValue value = ParseValueData(lineNumber, std::move(name), rest);
        // Values under a deleted key are ignored, as the registry editor ignores them.
        if (current)
            current->SetValue(std::move(value));
    }
}

tRegistryTree ParseRegFile(std::string_view bytes, std::vector<std::string> *skipped)
{
    tRegistryTree tree;
    ParseRegFile(bytes, tree, skipped);
    return tree;
}

std::string WriteRegFile(const tRegistryTree &tree)
{
    std::string text = std::string(kVersion5) + "\r\n\r\n";
    for (const auto &[name, hive] : tree.root().children())
        WriteKey(text, *hive, hive->name());
    std::string bytes = "\xFF\xFE";
    for (char16_t u : Utf8ToUtf16(text)) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return bytes;
}
