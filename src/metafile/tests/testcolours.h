#pragma once

#include <QRgb>

#include <cstdint>

// The colours the metafile tests draw with, far enough apart to tell after scaling, and the
// raster operations they blit with.
namespace tavelin::metafiletest {

constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGreen = 0xFF00A000;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kYellow = 0xFFFFFF00;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;

constexpr std::uint32_t kSrcCopy = 0x00CC0020;
constexpr std::uint32_t kSrcInvert = 0x00660046;
constexpr std::uint32_t kPatCopy = 0x00F00021;
constexpr std::uint32_t kDstInvert = 0x00550009;

} // namespace tavelin::metafiletest
