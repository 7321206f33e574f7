/*
 * Writes and reads single-image .cur pointer files: the writer lays out the directory, a 32-bit
 * bitmap header, the bottom-up colour rows and the mask by hand, while the reader checks the
 * directory, takes the hot spot from its first entry and leaves the picture to Qt's "cur" reader.
 */
#include "app/shell/CursorFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>

#include <array>

namespace bramblecast {

namespace {

constexpr quint16 kCursorResourceType = 2;
constexpr int kDirectorySize = 6;
constexpr int kEntrySize = 16;
constexpr int kBitmapHeaderSize = 40;

void Put16(QByteArray& out, quint16 v)
{
    std::array<char, 2> b;
    qToLittleEndian(v, b.data());
    out.append(b.data(), 2);
}

void Put32(QByteArray& out, quint32 v)
{
    std::array<char, 4> b;
    qToLittleEndian(v, b.data());
    out.append(b.data(), 4);
}

quint16 Get16(const QByteArray& in, int at) { return qFromLittleEndian<quint16>(in.constData() + at); }

}  // namespace

bool WriteCursorFile(const QString& path, const QImage& image, QPoint hotSpot)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const int width = argb.width();
    const int height = argb.height();
    // Sizes outside 1 to 256 are refused before anything is written, since the directory holds
    // each size in one byte.
    if (width < 1 || height < 1 || width > 256 || height > 256)
        return false;

    // Each mask row is padded to whole 32-bit words: width 32 gives 4 bytes, width 33 gives 8.
    const int maskRowBytes = ((width + 31) / 32) * 4;
    QByteArray pixels;
    QByteArray mask(maskRowBytes * height, '\0');
    // Rows are stored bottom-up; a set mask bit marks a fully transparent pixel.
    for (int row = 0; row < height; ++row) {
        const int y = height - 1 - row;
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            QRgb p = line[x];
            pixels.append(char(qBlue(p))).append(char(qGreen(p))).append(char(qRed(p))).append(char(qAlpha(p)));
            // Pixel x sets bit 0x80 >> (x % 8) of byte x / 8 in its row, so x = 10 sets 0x20 in
            // byte 1.
            if (qAlpha(p) == 0)
                mask[row * maskRowBytes + x / 8] = char(mask[row * maskRowBytes + x / 8] | (0x80 >> (x % 8)));
        }
    }

    QByteArray bitmap;
    Put32(bitmap, kBitmapHeaderSize);
    Put32(bitmap, quint32(width));
    Put32(bitmap, quint32(height * 2));  // the colour image and the mask, one above the other
    Put16(bitmap, 1);
    Put16(bitmap, 32);
    Put32(bitmap, 0);
    // The image size counts the colour rows and the mask: for 32 x 32 that is 4096 + 128 bytes.
    Put32(bitmap, quint32(pixels.size() + mask.size()));
    Put32(bitmap, 0);
    Put32(bitmap, 0);
    Put32(bitmap, 0);
    Put32(bitmap, 0);
    bitmap += pixels;
    bitmap += mask;

    QByteArray file;
    Put16(file, 0);
    Put16(file, kCursorResourceType);
    Put16(file, 1);
    // The directory stores 256 as 0 because each size takes one byte.
    file.append(char(width == 256 ? 0 : width)).append(char(height == 256 ? 0 : height)).append('\0').append('\0');
    Put16(file, quint16(hotSpot.x()));
    Put16(file, quint16(hotSpot.y()));
    Put32(file, quint32(bitmap.size()));
    // The bitmap starts right after the 6-byte directory and its one 16-byte entry, at offset 22.
    Put32(file, kDirectorySize + kEntrySize);
    file += bitmap;

    QFile out(path);
    // A short write counts as failure, as does a file that cannot be opened.
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(file) == file.size();
}

std::optional<CursorPicture> ReadCursorPicture(const QString& path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = in.readAll();
    if (bytes.size() < kDirectorySize + kEntrySize || Get16(bytes, 0) != 0 ||
        Get16(bytes, 2) != kCursorResourceType || Get16(bytes, 4) < 1)
        return std::nullopt;
    // Only the first entry's hot spot is read, even when the directory lists more images.
    const QPoint hotSpot(Get16(bytes, kDirectorySize + 4), Get16(bytes, kDirectorySize + 6));

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "cur");
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return CursorPicture{std::move(image), hotSpot};
}

std::optional<QCursor> ReadCursorFile(const QString& path)
{
    const std::optional<CursorPicture> picture = ReadCursorPicture(path);
    if (!picture)
        return std::nullopt;
    return QCursor(QPixmap::fromImage(picture->image), picture->hotSpot.x(), picture->hotSpot.y());
}

}  // namespace bramblecast
