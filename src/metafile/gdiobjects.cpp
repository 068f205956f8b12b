#include "gdiobjects.h"

#include "charsettext.h"
#include "recordreader.h"
#include "sizelimits.h"

#include <algorithm>

namespace tavelin {

// ---- The object table ----

void GdiObjectTable::Reset(std::size_t count)
{
    m_slots.assign(std::min(count, limits::kMetafileObjectSlots), std::nullopt);
    m_firstFree = 0;
}

void GdiObjectTable::Add(GdiObject object)
{
    while (m_firstFree < m_slots.size() && m_slots[m_firstFree]) {
        ++m_firstFree;
    }
    if (m_firstFree < m_slots.size()) {
        m_slots[m_firstFree++] = std::move(object);
        return;
    }
    // More objects than the file announced: the table grows rather than losing them.
    if (m_slots.size() < limits::kMetafileObjectSlots) {
        m_slots.emplace_back(std::move(object));
        m_firstFree = m_slots.size();
    }
}

void GdiObjectTable::Put(std::size_t slot, GdiObject object)
{
    if (slot >= limits::kMetafileObjectSlots) {
        return;
    }
    if (slot >= m_slots.size()) {
        m_slots.resize(slot + 1);
    }
    m_slots[slot] = std::move(object);
}

void GdiObjectTable::Delete(std::size_t slot)
{
    if (slot < m_slots.size()) {
        m_slots[slot].reset();
        m_firstFree = std::min(m_firstFree, slot);
    }
}

const GdiObject *GdiObjectTable::Find(std::size_t slot) const
{
    if (slot >= m_slots.size() || !m_slots[slot]) {
        return nullptr;
    }
    return &*m_slots[slot];
}

// ---- Logical objects in records ----

namespace {

// An integer field of the layout's width: 16 bits signed in a Windows metafile, 32 in an
// enhanced one.
std::int32_t Field(const RecordReader &r, std::size_t at, GdiLayout layout)
{
    return layout == GdiLayout::Wmf ? r.I16(at) : r.I32(at);
}

std::uint32_t UnsignedField(const RecordReader &r, std::size_t at, GdiLayout layout)
{
    return layout == GdiLayout::Wmf ? r.U16(at) : r.U32(at);
}

std::size_t FieldSize(GdiLayout layout)
{
    return layout == GdiLayout::Wmf ? 2 : 4;
}

constexpr std::size_t kFaceChars = 32;

// The face name from byte `at` up to its terminating zero or the end of the record.
QString FaceName(const RecordReader &r, std::size_t at, GdiLayout layout, std::uint8_t charSet)
{
    const std::size_t from = std::min(r.size(), at);
    if (layout == GdiLayout::Wmf) {
        const QByteArrayView bytes = r.Bytes(from, std::min(kFaceChars, r.size() - from));
        const qsizetype end = bytes.indexOf('\0');
        return TextFromCharset(end < 0 ? bytes : bytes.first(end), charSet);
    }
    const std::size_t chars = std::min(kFaceChars, (r.size() - from) / 2);
    QString face;
    for (std::size_t i = 0; i < chars; ++i) {
        const char16_t c = r.U16(at + i * 2);
        if (c == 0) {
            break;
        }
        face.append(QChar(c));
    }
    return face;
}

} // namespace

GdiPen ReadLogPen(const RecordReader &r, std::size_t at, GdiLayout layout)
{
    // Style, width as a point (its x), colour.
    const std::size_t field = FieldSize(layout);
    GdiPen pen;
    pen.style = UnsignedField(r, at, layout);
    pen.width = Field(r, at + field, layout);
    pen.color = ColorFromRef(r.U32(at + field * 3));
    return pen;
}

GdiBrush ReadLogBrush(const RecordReader &r, std::size_t at, GdiLayout layout)
{
    // Style, colour, hatch.
    const std::size_t field = FieldSize(layout);
    GdiBrush brush;
    const std::uint32_t style = UnsignedField(r, at, layout);
    brush.color = ColorFromRef(r.U32(at + field));
    brush.kind = style == 1   ? GdiBrush::Kind::Null
                 : style == 2 ? GdiBrush::Kind::Hatched
                              : GdiBrush::Kind::Solid;
    const std::uint32_t hatch = UnsignedField(r, at + field + 4, layout);
    // A hatch out of range draws horizontal lines in a Windows metafile and the diagonal cross,
    // the last hatch, in an enhanced one.
    brush.hatch =
        static_cast<int>(layout == GdiLayout::Wmf ? hatch : std::min<std::uint32_t>(hatch, 5));
    return brush;
}

GdiFont ReadLogFont(const RecordReader &r, std::size_t at, GdiLayout layout)
{
    // Height, width, escapement, orientation, weight; italic, underline, strike-out and
    // character set bytes; four bytes of precision, quality and family; the face name.
    const std::size_t field = FieldSize(layout);
    GdiFont font;
    font.height = Field(r, at, layout);
    font.width = Field(r, at + field, layout);
    font.escapement = Field(r, at + field * 2, layout);
    font.weight = Field(r, at + field * 4, layout);
    const std::size_t flags = at + field * 5;
    font.italic = r.U8(flags) != 0;
    font.underline = r.U8(flags + 1) != 0;
    font.strikeOut = r.U8(flags + 2) != 0;
    font.charSet = r.U8(flags + 3);
    font.face = FaceName(r, flags + 8, layout, font.charSet);
    return font;
}

} // namespace tavelin
