/*
 * Tells the two metafile kinds apart by their leading bytes, builds the matching player over a
 * stored copy of those bytes, and sends later size and drawing calls to that player. Loading by
 * path ends in FromBytes, and rendering to an image goes through Draw. Copies of a Metafile share
 * the same players through the shared pointer.
 */
#include "metafile.h"

#include "bytereader.h"
#include "emfplayer.h"
#include "gdicontext.h"
#include "metafileerror.h"
#include "sizelimits.h"
#include "wmfplayer.h"

#include <QFile>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace tavelin {

namespace {

// A field of the header, or 0 when the file is too short to hold it.
std::uint32_t U32At(const QByteArray &bytes, std::size_t at)
{
    ByteReader::Cursor cursor(at);
    return ByteReader(bytes.constData(), static_cast<std::size_t>(bytes.size())).U32(cursor);
}

bool LooksEnhanced(const QByteArray &bytes)
{
    // Bytes that are missing read as 0, so a file under 44 bytes fails on the signature and is not
    // taken as enhanced.
    return U32At(bytes, 0) == 1 && U32At(bytes, 40) == 0x464D4520;
}

bool LooksWindows(const QByteArray &bytes)
{
    if (U32At(bytes, 0) == 0x9AC6CDD7) {
        return true;
    }
    // Without the placeable key, the low half is the file type and the high half the header size
    // in words: 0x00090001 gives type 1 and size 9.
    const std::uint32_t start = U32At(bytes, 0);
    const std::uint32_t type = start & 0xFFFF;
    return (type == 1 || type == 2) && (start >> 16) == 9;
}

// A size that keeps the picture's proportions but stays within reason.
QSize Bounded(QSize size)
{
    // In 64 bits: the magnitude of the lowest int does not fit an int.
    int width = static_cast<int>(std::clamp<qint64>(std::abs(qint64(size.width())), 1, INT_MAX));
    int height = static_cast<int>(std::clamp<qint64>(std::abs(qint64(size.height())), 1, INT_MAX));
    const int longest = std::max(width, height);
    if (longest > limits::kMetafileNaturalSide) {
        // The product is taken in double, where it cannot overflow. A very thin picture could
        // round to 0 on its short side, so that side is held at 1.
        width = std::max(1, static_cast<int>(std::lround(double(width) *
                                                         limits::kMetafileNaturalSide / longest)));
        height = std::max(1, static_cast<int>(std::lround(double(height) *
                                                          limits::kMetafileNaturalSide / longest)));
    }
    return QSize(width, height);
}

} // namespace

// FromBytes fills exactly one of the two players, the one `format` names. They are given a view of
// `bytes`, which is declared first and therefore destroyed after them.
struct Metafile::Players {
    QByteArray bytes;
    Format format = Format::Wmf;
    std::optional<WmfPlayer> wmf;
    std::optional<EmfPlayer> emf;
};

Metafile Metafile::FromBytes(const QByteArray &bytes)
{
    auto players = std::make_shared<Players>();
    players->bytes = bytes;
    // The view is taken from the stored array, not from the caller's, whose lifetime ends outside
    // this object.
    const QByteArrayView view(players->bytes);
    if (LooksEnhanced(bytes)) {
        players->format = Format::Emf;
        players->emf.emplace(view);
    } else if (LooksWindows(bytes)) {
        players->format = Format::Wmf;
        players->wmf.emplace(view);
    } else {
        throw MetafileError::Damaged("the file is neither a Windows nor an enhanced metafile");
    }
    return Metafile(std::move(players));
}

Metafile Metafile::FromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw MetafileError("Cannot open the metafile " + path.toStdString() + ": " +
                            file.errorString().toStdString());
    }
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even on a failure, so without this test a partly read file would
    // be reported as damaged or even accepted.
    if (file.error() != QFileDevice::NoError) {
        throw MetafileError("Cannot read the metafile " + path.toStdString() + ": " +
                            file.errorString().toStdString());
    }
    return FromBytes(bytes);
}

Metafile::Format Metafile::format() const
{
    return m_players->format;
}

QSize Metafile::size() const
{
    if (m_players->emf) {
        return Bounded(m_players->emf->NaturalSize().value_or(QSize(1, 1)));
    }
    const std::optional<QSize> natural = m_players->wmf->NaturalSize();
    if (natural) {
        return Bounded(*natural);
    }
    // The sides may be negative, hence the absolute values. The cap comes before the cast because
    // a double beyond the range of int cannot be converted; Bounded then lifts a side of 0 to 1.
    const QRectF frame = m_players->wmf->Frame();
    return Bounded(QSize(static_cast<int>(std::min(std::abs(frame.width()), 1e6)),
                         static_cast<int>(std::min(std::abs(frame.height()), 1e6))));
}

void Metafile::Draw(QPainter &painter, const QRectF &target) const
{
    if (target.isEmpty()) {
        return;
    }
    GdiContext context(&painter, target);
    if (m_players->emf) {
        m_players->emf->Play(context);
    } else {
        m_players->wmf->Play(context);
    }
}

QImage Metafile::ToImage(QSize size, const QColor &background) const
{
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    // The target comes from the image rather than from `size`, whose sides may have been raised to
    // 1.
    Draw(painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
    painter.end();
    return image;
}

QImage RenderMetafile(const QByteArray &bytes, QSize size)
{
    return Metafile::FromBytes(bytes).ToImage(size);
}

} // namespace tavelin
