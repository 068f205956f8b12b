#pragma once

#include <QIcon>

namespace tavelin {

// The program's icon (32 x 32, 16 colours), the same for every window.
QIcon ProgramIcon();

} // namespace tavelin
