#pragma once

#include "recordreader.h"
#include "sizelimits.h"

#include <QImage>

#include <cstddef>

namespace tavelin {

// How the colour table of a bitmap is given: as colours, or as indexes into a logical palette
// (which a picture player does not keep; those bitmaps are shown in grey levels).
enum class DibColorUsage { RgbColors, PaletteIndexes };

// What a reader of bitmap files asks of the decoder beyond what the players need.
struct DibOptions {
    // The largest bitmap taken, in pixels.
    qint64 maxPixels = limits::kBitmapPixels;
    // Run-length bitmaps as 8-bit indexed images (a quarter of the memory of 32-bit ones).
    bool indexedRunLength = false;
};

// Reads the device-independent bitmaps that metafile records carry: a header (core or info), its
// colour table and the pixel bits, uncompressed (1, 4, 8, 16, 24, 32 bits), bit fields, run-length
// (4 and 8 bits), or an embedded JPEG or PNG. A header or bits that run past the record raise
// MetafileError; a kind of bitmap it does not know, or one too large to hold, gives a null image.
// The picture loader decodes the run-length bitmaps of bitmap files here too.
class DibDecoder {
public:
    struct Result {
        QImage image; // top row first; null when the bitmap cannot be shown
        bool bottomUp =
            true; // the file's rows ran from the bottom, so source rows count from there
        // Run-length bitmaps: whether the data reached its end-of-bitmap mark. Data without the
        // mark ended early (its missing pixels are colour 0).
        bool runLengthEnded = false;
    };

    // A bitmap whose bits follow its colour table directly, up to the end of `record` (WMF).
    static Result DecodePacked(const RecordReader &record, std::size_t offset, DibColorUsage usage);
    // A bitmap whose header and bits lie at separate places in `record` (EMF).
    static Result Decode(const RecordReader &record, std::size_t infoOffset, std::size_t infoSize,
                         std::size_t bitsOffset, std::size_t bitsSize, DibColorUsage usage,
                         const DibOptions &options = {});
};

} // namespace tavelin
