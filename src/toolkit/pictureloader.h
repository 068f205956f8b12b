#pragma once

#include "picture.h"

#include <QByteArray>
#include <QString>

namespace tavelin {

// The picture loader of the picture boxes. The format comes from the file name's extension,
// case-insensitive: "bmp", "ico", "gif" (its first image, as a still picture), "wmf" and "emf".
// Any other extension is an error before the file is read. Every failure raises PictureError.
Picture LoadPicture(const QString &path);

// The metafile formats, "wmf" and "emf".
Picture LoadMetafilePicture(const QString &path);

// Reads a whole picture file; a file that cannot be opened or read, or that is far larger than
// any picture, is an error.
QByteArray ReadPictureFile(const QString &path);

// The largest picture file the loader reads.
constexpr qint64 kLargestPictureFile = 256 * 1024 * 1024;

} // namespace tavelin
