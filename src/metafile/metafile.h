#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <memory>

class QPainter;

namespace tavelin {

// A Windows metafile (WMF, with or without the placeable header) or an enhanced metafile (EMF),
// read and checked whole, that draws itself stretched into any rectangle. The kind is told by the
// file's content, not its name.
class Metafile {
public:
    enum class Format { Wmf, Emf };

    // Reads a metafile from its bytes and checks every record. Raises MetafileError when the
    // bytes are neither kind of metafile or the file is damaged.
    static Metafile FromBytes(const QByteArray &bytes);
    // Reads the file at `path`; raises MetafileError also when it cannot be opened or read.
    static Metafile FromFile(const QString &path);

    Format format() const;
    // The picture's own size in pixels at 96 per inch, from its header, or the size of its
    // window when the file does not say; at least 1 x 1.
    QSize size() const;

    // Draws the picture stretched over `target`, without keeping its aspect ratio. Leaves the
    // painter's state as it was.
    void Draw(QPainter &painter, const QRectF &target) const;
    // The picture drawn into an image of `size` over `background`.
    QImage ToImage(QSize size, const QColor &background = Qt::transparent) const;

private:
    struct Players;
    explicit Metafile(std::shared_ptr<Players> players) : m_players(std::move(players)) {}

    std::shared_ptr<Players> m_players;
};

// Reads, checks and draws a metafile into an image of `size`, transparent where it draws
// nothing. Raises MetafileError like Metafile::FromBytes.
QImage RenderMetafile(const QByteArray &bytes, QSize size);

} // namespace tavelin
