#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace tavelin {

// The drawing objects a metafile creates, selects and deletes, as the player keeps them.

// A colour reference: 0x00BBGGRR.
inline QColor ColorFromRef(std::uint32_t ref)
{
    return QColor(static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF),
                  static_cast<int>((ref >> 16) & 0xFF));
}

struct GdiPen {
    // Pen styles, with the end-cap and join bits above them.
    enum Style : std::uint32_t {
        Solid = 0,
        Dash = 1,
        Dot = 2,
        DashDot = 3,
        DashDotDot = 4,
        Null = 5,
        InsideFrame = 6,
        StyleMask = 0x000F,
        EndCapMask = 0x0F00,
        EndCapSquare = 0x0100,
        EndCapFlat = 0x0200,
        JoinMask = 0xF000,
        JoinBevel = 0x1000,
        JoinMiter = 0x2000,
        Geometric = 0x00010000,
    };

    std::uint32_t style = Solid;
    double width = 0; // in logical units; 0 draws one device pixel wide
    QColor color = Qt::black;
};

struct GdiBrush {
    enum class Kind { Solid, Null, Hatched, Pattern };
    // Hatch styles.
    enum Hatch {
        Horizontal = 0,
        Vertical = 1,
        ForwardDiagonal = 2,
        BackwardDiagonal = 3,
        Cross = 4,
        DiagonalCross = 5
    };

    Kind kind = Kind::Solid;
    QColor color = Qt::white;
    int hatch = Horizontal;
    QImage pattern; // for Kind::Pattern
};

struct GdiFont {
    int height = 0;     // logical units: negative is the character height, positive the cell height
    int width = 0;      // average character width, 0 for the font's own
    int escapement = 0; // tenths of a degree, counterclockwise
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::uint8_t charSet = 1; // DEFAULT_CHARSET
    QString face;
};

// An object-table entry. Palettes, regions and other objects the player does not draw with keep
// their slot as Unused, so the numbering of later objects stays right.
struct GdiUnused {};
using GdiObject = std::variant<GdiUnused, GdiPen, GdiBrush, GdiFont>;

// The objects a metafile has created, by slot. A Windows metafile gives each new object the
// lowest free slot; an enhanced one names the slot itself.
class GdiObjectTable {
public:
    // Empties the table and makes room for `count` objects.
    void Reset(std::size_t count);
    // Puts `object` in the lowest free slot; the table grows when none is free.
    void Add(GdiObject object);
    // Puts `object` in `slot`, replacing what was there; a slot from limits::kMetafileObjectSlots
    // on is ignored.
    void Put(std::size_t slot, GdiObject object);
    void Delete(std::size_t slot);
    // The object in `slot`, or null when the slot is empty.
    const GdiObject *Find(std::size_t slot) const;

private:
    std::vector<std::optional<GdiObject>> m_slots;
    std::size_t m_firstFree = 0; // no slot below it is free
};

class RecordReader;

// How a record lays out a logical pen, brush or font: with 16-bit fields and the face name in
// the font's character set (a Windows metafile), or with 32-bit fields and the face name in
// UTF-16 (an enhanced metafile).
enum class GdiLayout { Wmf, Emf };

// The logical pen, brush and font that start at byte `at` of a record.
GdiPen ReadLogPen(const RecordReader &record, std::size_t at, GdiLayout layout);
GdiBrush ReadLogBrush(const RecordReader &record, std::size_t at, GdiLayout layout);
GdiFont ReadLogFont(const RecordReader &record, std::size_t at, GdiLayout layout);

} // namespace tavelin
