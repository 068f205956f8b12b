#pragma once

namespace tavelin {

// Makes the focus plain to see on every control of the windows: a two-pixel ring in the
// palette's text colour (black on the classic grey) inside the edge of a text field, drop-down
// list and list box, and inside the bevel of a button, where Qt's own mark is a thin line of
// the highlight colour or, on a default button, nothing that differs from its default ring.
// The ring keeps well over 3:1 of contrast against what lies around it (the window, the
// fields' white, the selected entry's highlight). Installed once for the application, as a
// proxy over whatever style it has; the windows call it before they make their controls.
void UseVisibleFocus();

} // namespace tavelin
