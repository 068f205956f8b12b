#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavelin {

// Windows-1251, the code page of every file and text the program handles. Bytes 0 to 127 are
// ASCII; the byte 0x98, which the code page leaves unassigned, maps to U+0098 so that every byte
// survives a round trip.
char32_t Cp1251ToUnicode(unsigned char byte);
// The byte for a code point, or nothing when Windows-1251 cannot hold it.
std::optional<unsigned char> UnicodeToCp1251(char32_t codePoint);

std::string Cp1251ToUtf8(std::string_view text);

struct Utf8Failure {
    std::size_t offset = 0;   // byte offset of the offending sequence in the UTF-8 input
    bool invalidUtf8 = false; // otherwise: a valid character that Windows-1251 cannot hold
    char32_t codePoint = 0;
};

// Converts UTF-8 to Windows-1251. On failure returns nothing and, if asked, says where and why.
std::optional<std::string> Utf8ToCp1251(std::string_view utf8, Utf8Failure *failure = nullptr);

// Converts valid UTF-8 to Windows-1251, every character the code page cannot hold becoming "?":
// for texts that must stay readable whatever they hold (the clock's words, a log re-saved in
// UTF-8).
std::string Utf8ToCp1251Replacing(std::string_view utf8);

// The Windows-1251 bytes of a text the program itself spells in UTF-8 and writes into a file (the
// labels of the results log), all of which the code page holds.
std::string ProgramText(std::string_view utf8);

// Appends a code point to UTF-8 text.
void AppendUtf8(std::string &out, char32_t codePoint);

// Decodes one UTF-8 sequence at `pos`; returns its length, or 0 when it is not valid UTF-8.
std::size_t DecodeUtf8(std::string_view utf8, std::size_t pos, char32_t &codePoint);
bool IsValidUtf8(std::string_view text);
// Whether a text holds any byte beyond ASCII: only such a text can tell UTF-8 from Windows-1251.
bool HasEightBit(std::string_view text);

} // namespace tavelin
