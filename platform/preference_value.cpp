/*
 * Packs and unpacks typed preference values and converts text between UTF-16 and UTF-8. Numbers
 * and characters are split and joined byte by byte in little-endian order, so the stored form does
 * not depend on the host. The readers return nothing for a missing value or a wrong type, while
 * the text converters have no failure result and put U+FFFD where they find a broken sequence.
 */
#include "platform/preference_store.h"

namespace hvx::platform {

PreferenceValue make_dword(std::uint32_t v) {
    return {ValueType::REG_DWORD,
            {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)}};
}

PreferenceValue make_utf16_string(const std::u16string& text, bool with_terminator) {
    PreferenceValue value{ValueType::REG_SZ, {}};
    for (char16_t c : text) {
        value.data.push_back(std::uint8_t(c));
        value.data.push_back(std::uint8_t(c >> 8));
    }
    if (with_terminator) {
        value.data.push_back(0);
        value.data.push_back(0);
    }
    return value;
}

std::optional<std::uint32_t> as_dword(const std::optional<PreferenceValue>& v) {
    // The size check also guards the four indexes below.
    if (!v || v->type != ValueType::REG_DWORD || v->data.size() != 4)
        return std::nullopt;
    const auto& d = v->data;
    return std::uint32_t(d[0]) | std::uint32_t(d[1]) << 8 | std::uint32_t(d[2]) << 16 | std::uint32_t(d[3]) << 24;
}

std::optional<std::u16string> as_utf16_string(const std::optional<PreferenceValue>& v, std::size_t max_chars) {
    if (!v || v->type != ValueType::REG_SZ)
        return std::nullopt;
    std::u16string text;
    // An odd trailing byte cannot be part of a character and is dropped.
    for (std::size_t i = 0; i + 1 < v->data.size() && text.size() < max_chars; i += 2) {
        char16_t c = char16_t(v->data[i] | v->data[i + 1] << 8);
        // The terminator is not part of the text; a value that starts with one gives an empty
        // string, not nullopt.
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

std::string utf16_to_utf8(const std::u16string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // Each surrogate carries ten bits: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra increment skips the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner has no UTF-8 form.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            // U+00E9 becomes 0xC3 0xA9: the top bits go in the lead byte, the low six in the next.
            out.push_back(char(0xC0 | c >> 6));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | c >> 12));
            out.push_back(char(0x80 | (c >> 6 & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | c >> 18));
            out.push_back(char(0x80 | (c >> 12 & 0x3F)));
            out.push_back(char(0x80 | (c >> 6 & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::u16string utf8_to_utf16(const std::string& s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char b = s[i];
        char32_t c;
        std::size_t len;
        if (b < 0x80) { c = b; len = 1; }
        else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; len = 2; }
        else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; len = 3; }
        else if ((b & 0xF8) == 0xF0) { c = b & 0x07; len = 4; }
        else { out.push_back(0xFFFD); ++i; continue; }
        // A sequence cut off by the end of the string becomes one U+FFFD and ends the conversion.
        if (i + len > s.size()) { out.push_back(0xFFFD); break; }
        bool ok = true;
        for (std::size_t k = 1; k < len; ++k) {
            unsigned char cb = s[i + k];
            if ((cb & 0xC0) != 0x80) { ok = false; break; }
            c = c << 6 | (cb & 0x3F);
        }
        // Only the lead byte is skipped, so the bytes after it are read afresh: 0xE2 0x41 0x42
        // gives U+FFFD, then "AB".
        if (!ok) { out.push_back(0xFFFD); ++i; continue; }
        i += len;
        if (c >= 0x10000) {
            // Reverses the pairing above: 0x1F600 leaves 0xF600, which splits into 0xD83D and
            // 0xDE00.
            c -= 0x10000;
            out.push_back(char16_t(0xD800 + (c >> 10)));
            out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

}  // namespace hvx::platform
