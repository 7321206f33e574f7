#pragma once

// Pointer files in the .cur format: one 32-bit image with alpha, its AND mask and its
// hot spot. Qt's image reader reads the picture; the hot spot is read here.

#include <QCursor>
#include <QImage>
#include <QPoint>
#include <QString>

#include <optional>

namespace bramblecast {

// Writes `image` (at most 256 x 256) as a .cur file; false when the file cannot be
// written.
bool WriteCursorFile(const QString& path, const QImage& image, QPoint hotSpot);

// The picture of a .cur file and its hot spot, or nothing when the file is missing or
// is not a readable pointer file. Needs no display, unlike the pointer made from it.
struct CursorPicture {
    QImage image;
    QPoint hotSpot;
};
std::optional<CursorPicture> ReadCursorPicture(const QString& path);

// The pointer in a .cur file, or nothing when the file is missing or is not a
// readable pointer file.
std::optional<QCursor> ReadCursorFile(const QString& path);

}  // namespace bramblecast
