/*
 * Compares two pictures pixel by pixel through the contrast of their colours, computed from
 * relative luminance.
 */
#include "focusmark.h"

#include <algorithm>
#include <cmath>

namespace tavelin::testsupport {
namespace {

double Linear(int channel)
{
    const double c = channel / 255.0;
    // Near black the curve is a straight line: channel 10 (0.039) is divided, channel 11 (0.043)
    // takes the power.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(QRgb colour)
{
    return 0.2126 * Linear(qRed(colour)) + 0.7152 * Linear(qGreen(colour)) +
           0.0722 * Linear(qBlue(colour));
}

} // namespace

double ContrastRatio(QRgb a, QRgb b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The lighter colour goes on top, so the order of arguments doesn't matter and the result is
    // at least 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int PixelsChangedByContrast(const QImage &unfocused, const QImage &focused, double ratio)
{
    const QImage before = unfocused.convertToFormat(QImage::Format_RGB32);
    const QImage after = focused.convertToFormat(QImage::Format_RGB32);
    int changed = 0;
    for (int y = 0; y < std::min(before.height(), after.height()); ++y) {
        for (int x = 0; x < std::min(before.width(), after.width()); ++x) {
            // With a ratio of 1 even unchanged pixels would count.
            if (ContrastRatio(before.pixel(x, y), after.pixel(x, y)) >= ratio) {
                ++changed;
            }
        }
    }
    return changed;
}

} // namespace tavelin::testsupport
