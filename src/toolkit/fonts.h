#pragma once

class QWidget;

namespace tavelin {

// The window descriptions name the classic Windows faces; map them onto metric-compatible
// faces that Linux has. The program calls this once at start, before any window is made.
void InstallFontSubstitutes();

// The window descriptions give fonts in points at 96 pixels per inch. Turns every explicitly
// set font of `root` and of its children into the pixel size it had there (8 points: 11 pixels),
// so that the layout does not follow the screen's resolution.
void UseDescribedPixelSizes(QWidget *root);

} // namespace tavelin
