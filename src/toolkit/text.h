#pragma once

#include <QString>

#include <string_view>

namespace tavelin {

// Engine texts are Windows-1251 bytes; these are for display only.
QString FromCp1251(std::string_view text);

} // namespace tavelin
