#pragma once

#include <QImage>

namespace tavelin::testsupport {

// Contrast ratio of two colours as WCAG defines it, from 1 (the same) to 21 (black on white).
double ContrastRatio(QRgb a, QRgb b);

// How many pixels of a control's picture with the focus differ from its picture without it by
// at least the given contrast ratio. The two pictures have the same size.
int PixelsChangedByContrast(const QImage &unfocused, const QImage &focused, double ratio);

} // namespace tavelin::testsupport
