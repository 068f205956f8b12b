/*
 * Turns Windows-1251 bytes into a QString for display, going through UTF-8.
 */
#include "text.h"

#include "cp1251.h"

namespace tavelin {

QString FromCp1251(std::string_view text)
{
    const std::string utf8 = Cp1251ToUtf8(text);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace tavelin
