#pragma once

#include "recordreader.h"

#include <QImage>

#include <cstddef>

namespace tavelin {

// How the colour table of a bitmap is given: as colours, or as indexes into a logical palette
// (which a picture player does not keep; those bitmaps are shown in grey levels).
enum class DibColorUsage { RgbColors, PaletteIndexes };

// Reads the device-independent bitmaps that metafile records carry: a header (core or info), its
// colour table and the pixel bits, uncompressed (1, 4, 8, 16, 24, 32 bits), bit fields, run-length
// (4 and 8 bits), or an embedded JPEG or PNG. A header or bits that run past the record raise
// MetafileError; a kind of bitmap it does not know, or one too large to hold, gives a null image.
class DibDecoder {
public:
    struct Result {
        QImage image; // top row first; null when the bitmap cannot be shown
        bool bottomUp =
            true; // the file's rows ran from the bottom, so source rows count from there
    };

    // A bitmap whose bits follow its colour table directly, up to the end of `record` (WMF).
    static Result DecodePacked(const RecordReader &record, std::size_t offset, DibColorUsage usage);
    // A bitmap whose header and bits lie at separate places in `record` (EMF).
    static Result Decode(const RecordReader &record, std::size_t infoOffset, std::size_t infoSize,
                         std::size_t bitsOffset, std::size_t bitsSize, DibColorUsage usage);
};

} // namespace tavelin
