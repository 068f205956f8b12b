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

// The picture in `bytes`, read as the format of the (lower-case) file name extension
// `extension`, one of those LoadPicture takes.
Picture PictureFromBytes(const QByteArray &bytes, const QString &extension);

// Reads a whole picture file; a file that cannot be opened or read, that is no regular file (a
// device, a FIFO, a socket), or that is far larger than any picture, is an error. Never reads
// more than limits::kPictureFileBytes bytes, whatever size the file claims.
QByteArray ReadPictureFile(const QString &path);

} // namespace tavelin
