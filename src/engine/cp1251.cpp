/*
 * Converts between Windows-1251 and UTF-8 one character at a time, with a Unicode code point as
 * the middle step. Towards UTF-8, a byte is looked up in kHighHalf and spelled by AppendUtf8; the
 * other way, DecodeUtf8 takes a sequence and UnicodeToCp1251 finds its byte, searching the same
 * table where it must. Utf8ToCp1251 stops at the first character it cannot convert, while
 * Utf8ToCp1251Replacing carries on to the end.
 */
#include "cp1251.h"

#include <algorithm>
#include <array>

namespace tavelin {
namespace {

// Indexed by byte minus 0x80. The last 64 entries run without a gap from 0x0410 to 0x044F, and
// UnicodeToCp1251 relies on that to compute those bytes instead of searching.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, //
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, //
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, //
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, //
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, //
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, //
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, //
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, //
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, //
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, //
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, //
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, //
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, //
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, //
};

} // namespace

// The lead byte's high bits tell the length, and each following byte carries six bits. U+0416
// takes the two-byte branch: 0x416 >> 6 is 0x10, giving D0, and the low bits 0x16 give 96.
// Surrogates and values above 0x10FFFF are not screened out here, so the caller must pass a real
// code point.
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

char32_t Cp1251ToUnicode(unsigned char byte)
{
    return byte < 0x80 ? char32_t(byte) : char32_t(kHighHalf[byte - 0x80]);
}

std::optional<unsigned char> UnicodeToCp1251(char32_t codePoint)
{
    if (codePoint < 0x80)
        return static_cast<unsigned char>(codePoint);
    // The main Cyrillic letters need no search: 0x0416 lies 6 past 0x0410, so its byte is 0xC6.
    if (codePoint >= 0x0410 && codePoint <= 0x044F)
        return static_cast<unsigned char>(codePoint - 0x0410 + 0xC0);
    for (std::size_t i = 0; i < 0x40; ++i) {
        if (kHighHalf[i] == codePoint)
            return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

std::string Cp1251ToUtf8(std::string_view text)
{
    std::string out;
    // An estimate, not a limit: ASCII takes one byte, Cyrillic two, and signs such as U+20AC
    // three, for which the string grows if needed.
    out.reserve(text.size() * 2);
    for (char c : text)
        AppendUtf8(out, Cp1251ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

// The lead byte is read without a bounds check, so pos must be inside the text. When 0 is
// returned, cp may be untouched or hold part of a value.
std::size_t DecodeUtf8(std::string_view s, std::size_t pos, char32_t &cp)
{
    const auto byte = [&](std::size_t i) {
        return static_cast<unsigned char>(s[i]);
    };
    const unsigned char lead = byte(pos);
    std::size_t len = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        // min is the smallest code point that needs this many bytes.
        len = 2, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        len = 3, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        len = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Must come before the loop, which would otherwise read past the end of a sequence cut short.
    if (pos + len > s.size())
        return 0;
    for (std::size_t i = 1; i < len; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    // Rejects values spelled longer than needed: C0 AF has well-formed bits but decodes to 0x2F,
    // below its min of 0x80. Surrogates and values past the end of Unicode are refused too.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

bool HasEightBit(std::string_view text)
{
    // Plain char may be signed, and without the cast a high byte would then compare as negative.
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

bool IsValidUtf8(std::string_view text)
{
    char32_t cp = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t len = DecodeUtf8(text, pos, cp);
        if (len == 0)
            return false;
        pos += len;
    }
    return true;
}

std::optional<std::string> Utf8ToCp1251(std::string_view utf8, Utf8Failure *failure)
{
    std::string out;
    out.reserve(utf8.size());
    char32_t cp = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::size_t len = DecodeUtf8(utf8, pos, cp);
        if (len == 0) {
            // The details are written only when conversion fails; after a success the caller's
            // struct is unchanged.
            if (failure)
                *failure = {pos, true, 0};
            return std::nullopt;
        }
        const auto byte = UnicodeToCp1251(cp);
        if (!byte) {
            if (failure)
                *failure = {pos, false, cp};
            return std::nullopt;
        }
        out += static_cast<char>(*byte);
        pos += len;
    }
    return out;
}

std::string Utf8ToCp1251Replacing(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t codePoint = 0;
        const std::size_t length = DecodeUtf8(utf8, pos, codePoint);
        const auto byte = UnicodeToCp1251(codePoint);
        out += byte ? static_cast<char>(*byte) : '?';
        // An invalid sequence has length 0, so a step of one byte keeps the loop moving and lets
        // decoding resume at the next byte.
        pos += length ? length : 1;
    }
    return out;
}

std::string ProgramText(std::string_view utf8)
{
    // value() throws std::bad_optional_access if the text is not valid UTF-8 or has a character
    // outside the code page, so a wrong label cannot reach a file unnoticed.
    return Utf8ToCp1251(utf8).value();
}

} // namespace tavelin
