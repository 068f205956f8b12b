#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace tavelin {

// Text bytes of a metafile turned to Unicode by the character set of the font they are drawn
// with. The default and the Russian character sets read Windows-1251, this system's code page.
QString TextFromCharset(QByteArrayView bytes, std::uint8_t charSet);

} // namespace tavelin
