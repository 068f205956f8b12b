#pragma once

#include <QString>

namespace tavelin {

// Makes the toolkit's own controls readable by assistive technology (screen readers through
// the platform's accessibility bus): the text label as static text with its caption, the
// picture box as a graphic, the GIF view as an animation, the field note and the announcer as notifications. Safe to
// call more than once; the windows call it before they make their controls.
void InstallAccessibleInterfaces();

// A caption as it reads: "&x" is x, "&&" one ampersand.
QString WithoutMnemonics(const QString &caption);

} // namespace tavelin
