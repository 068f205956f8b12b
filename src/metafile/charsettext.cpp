#include "charsettext.h"

#include <QStringDecoder>

namespace tavelin {

namespace {

const char *CodecFor(std::uint8_t charSet)
{
    switch (charSet) {
    case 0: // ANSI
        return "windows-1252";
    case 128: // Shift-JIS
        return "Shift_JIS";
    case 129: // Hangul
        return "windows-949";
    case 134: // GB 2312
        return "GBK";
    case 136: // Big5
        return "Big5";
    case 161: // Greek
        return "windows-1253";
    case 162: // Turkish
        return "windows-1254";
    case 163: // Vietnamese
        return "windows-1258";
    case 177: // Hebrew
        return "windows-1255";
    case 178: // Arabic
        return "windows-1256";
    case 186: // Baltic
        return "windows-1257";
    case 222: // Thai
        return "windows-874";
    case 238: // Eastern Europe
        return "windows-1250";
    case 255: // OEM: the DOS code page that goes with Windows-1251
        return "IBM866";
    case 2: // Symbol: the bytes are the glyphs' own numbers
        return nullptr;
    default: // DEFAULT, Russian (204) and the rest
        return "windows-1251";
    }
}

} // namespace

QString TextFromCharset(QByteArrayView bytes, std::uint8_t charSet)
{
    const char *codec = CodecFor(charSet);
    if (codec != nullptr) {
        QStringDecoder decoder(codec);
        if (decoder.isValid()) {
            return decoder.decode(bytes);
        }
    }
    return QString::fromLatin1(bytes);
}

} // namespace tavelin
