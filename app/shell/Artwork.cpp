/*
 * Paints the program's artwork with QPainter into images, with no files needed: the icon, two
 * shaded drums with arrows running both ways on a rounded gradient tile; the splash picture, which
 * embeds that icon; and a 32-pixel hand pointer. The icon is drawn in a 64-unit square scaled to
 * the requested size, so ProgramIcon, the splash and any caller asking for a pixel size all get
 * the same drawing. The helpers draw only with the painter they are given and keep no state
 * between calls.
 */
#include "app/shell/Artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace bramblecast {

namespace {

// A database drum standing at (x, y) in a 64-unit square, w wide, h high.
void PaintDrum(QPainter& p, qreal x, qreal y, qreal w, qreal h, QColor colour)
{
    // The lid ellipse is 0.32 of the width high, about 6.1 units for w = 19. The body outline runs
    // down the left side, along the lower half of the bottom ellipse and back up the right side.
    // The lighter full lid is then painted over its top.
    const qreal lid = w * 0.32;
    QPainterPath body;
    body.moveTo(x, y + lid / 2);
    body.lineTo(x, y + h - lid / 2);
    body.arcTo(x, y + h - lid, w, lid, 180, 180);
    body.lineTo(x + w, y + lid / 2);
    body.arcTo(x, y, w, lid, 0, -180);
    QLinearGradient shade(x, 0, x + w, 0);
    shade.setColorAt(0, colour.lighter(125));
    shade.setColorAt(1, colour.darker(135));
    p.setPen(QPen(colour.darker(200), 1.6));
    p.setBrush(shade);
    p.drawPath(body);
    p.setBrush(colour.lighter(150));
    p.drawEllipse(QRectF(x, y, w, lid));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour.darker(170), 1.2));
    // drawArc takes angles in sixteenths of a degree, so a start and span of 180 * 16 draw the
    // lower half of an ellipse. This gives curved bands at 42 and 70 percent of the height.
    for (qreal band : {h * 0.42, h * 0.7})
        p.drawArc(QRectF(x, y + band - lid / 2, w, lid), 180 * 16, 180 * 16);
}

void PaintArrow(QPainter& p, QPointF from, QPointF to, QColor colour)
{
    const qreal head = 5.5;
    // dir is 1 for an arrow pointing right and -1 for one pointing left. The shaft stops head
    // units short of the tip so its round cap stays under the triangle: from 27.5 to 37, the shaft
    // ends at 31.5 and the triangle base sits at 29.3.
    const qreal dir = to.x() > from.x() ? 1 : -1;
    p.setPen(QPen(colour, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, QPointF(to.x() - dir * head, to.y()));
    QPainterPath tip;
    tip.moveTo(to);
    tip.lineTo(to.x() - dir * head * 1.4, to.y() - head);
    tip.lineTo(to.x() - dir * head * 1.4, to.y() + head);
    tip.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(tip);
}

}  // namespace

QImage ProgramIconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is in 64-unit coordinates: size 128 scales by 2 and size 16 by 0.25. The
    // tile leaves a 2-unit transparent margin on each side.
    p.scale(size / 64.0, size / 64.0);

    QLinearGradient tile(0, 0, 0, 64);
    tile.setColorAt(0, QColor(0x6a, 0x3d, 0x8f));
    tile.setColorAt(1, QColor(0x3e, 0x1f, 0x5c));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);

    PaintDrum(p, 7, 14, 19, 38, QColor(0x3b, 0x8e, 0xc8));
    PaintDrum(p, 38, 14, 19, 38, QColor(0xe8, 0x8a, 0x2e));
    PaintArrow(p, QPointF(27.5, 26), QPointF(37, 26), QColor(0xf4, 0xee, 0xfa));
    PaintArrow(p, QPointF(36.5, 39), QPointF(27, 39), QColor(0xf4, 0xee, 0xfa));
    return image;
}

QIcon ProgramIcon()
{
    QIcon icon;
    // Several pixmaps let Qt pick the nearest drawn size instead of scaling a single image.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(ProgramIconImage(size)));
    return icon;
}

QImage SplashPictureImage()
{
    const QSize size(450, 270);
    const qreal bandHeight = 196;
    // RGB32 holds no alpha, so the white fill gives an opaque background under the band.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient band(0, 0, size.width(), bandHeight);
    band.setColorAt(0, QColor(0x6a, 0x3d, 0x8f));
    band.setColorAt(1, QColor(0x3e, 0x1f, 0x5c));
    p.fillRect(QRectF(0, 0, size.width(), bandHeight), band);
    p.fillRect(QRectF(0, bandHeight, size.width(), 4), QColor(0xe8, 0x8a, 0x2e));

    p.drawImage(QPointF(26, 42), ProgramIconImage(112));

    QFont title(QStringLiteral("Arial"));
    title.setPixelSize(38);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(156, 52, 280, 48), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Bramblecast"));

    QFont subtitle(QStringLiteral("Arial"));
    subtitle.setPixelSize(14);
    p.setFont(subtitle);
    p.setPen(QColor(0xe4, 0xd8, 0xf0));
    p.drawText(QRectF(158, 104, 280, 44), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("Tables between MySQL and\nFirebird / InterBase, both ways"));

    QFont maker(QStringLiteral("Arial"));
    maker.setPixelSize(12);
    p.setFont(maker);
    p.setPen(QColor(0x70, 0x70, 0x70));
    // BRAMBLECAST_VERSION must expand to a string literal for QStringLiteral. The line is
    // right-aligned 16 pixels from the edge, just below the 4-pixel strip.
    p.drawText(QRectF(0, bandHeight + 12, size.width() - 16, 20), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Keltwick \u00b7 version %1").arg(QStringLiteral(BRAMBLECAST_VERSION)));
    return image;
}

QImage HandPointerImage()
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel shift puts the outlines on pixel centres so the thin strokes stay sharp.
    p.translate(0.5, 0.5);

    QPainterPath hand;
    hand.setFillRule(Qt::WindingFill);
    hand.addRoundedRect(QRectF(8.5, 0.5, 5, 17), 2.5, 2.5);     // index finger, pointing up
    hand.addRoundedRect(QRectF(13, 7.5, 4.5, 10), 2.2, 2.2);    // the three folded fingers
    hand.addRoundedRect(QRectF(17, 8.5, 4.5, 10), 2.2, 2.2);
    hand.addRoundedRect(QRectF(21, 10, 4.5, 10), 2.2, 2.2);
    QPainterPath thumb;
    thumb.moveTo(9.5, 17.5);
    thumb.lineTo(5.5, 13.8);
    thumb.cubicTo(3.8, 12.3, 1.2, 14.2, 2.6, 16.2);
    thumb.lineTo(8.5, 24);
    thumb.lineTo(12, 24);
    thumb.lineTo(12, 17.5);
    thumb.closeSubpath();
    hand.addPath(thumb);
    QPainterPath palm;
    palm.moveTo(8.5, 15);
    palm.lineTo(25.5, 15);
    palm.lineTo(25.5, 21);
    palm.cubicTo(25.5, 24, 24, 25.5, 23, 27);
    palm.lineTo(11.5, 27);
    palm.cubicTo(10, 25.5, 8.5, 23.5, 8.5, 20);
    palm.closeSubpath();
    hand.addPath(palm);
    // simplified() merges the overlapping fingers, thumb and palm into one outline. The stroke
    // then traces only the outer edge, not the border of every piece.
    hand = hand.simplified();

    p.setPen(QPen(Qt::black, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(hand);
    p.drawRect(QRectF(11.5, 27, 11.5, 3));  // cuff
    p.setPen(QPen(Qt::black, 1.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(13.2, 11), QPointF(13.2, 15));
    p.drawLine(QPointF(17.2, 11), QPointF(17.2, 16));
    p.drawLine(QPointF(21.2, 12.5), QPointF(21.2, 17));
    return image;
}

}  // namespace bramblecast
