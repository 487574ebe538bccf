/*
 * Draws the four state images once and hands out the cached copies, a transparent image standing
 * in for any number outside the states.
 */
#include "state_images.h"

#include <QPainter>
#include <QPainterPath>

#include <array>

#include "folder_tree.h"

namespace {

QPixmap draw(int state) {
    QPixmap image(16, 13);
    image.fill(Qt::transparent);
    if (state < kIncluded || state > kFixed) return image;
    QPainter painter(&image);
    // Partial and fixed share the grey box; included and partial get the check mark, partial's in
    // dark grey.
    const bool grey = state == kPartial || state == kFixed;
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.setBrush(grey ? QColor(0xC0, 0xC0, 0xC0) : QColor(Qt::white));
    painter.drawRect(1, 0, 12, 12);
    if (state == kIncluded || state == kPartial) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(state == kIncluded ? QColor(Qt::black) : QColor(0x40, 0x40, 0x40), 2));
        QPainterPath check;
        check.moveTo(3.5, 6.5);
        check.lineTo(6, 9);
        check.lineTo(11, 3.5);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(check);
    }
    return image;
}

}  // namespace

const QPixmap& state_image(int state) {
    // Built on the first call and kept for the program's life, so the returned references stay
    // valid.
    static const std::array<QPixmap, 5> images = {draw(0), draw(1), draw(2), draw(3), draw(4)};
    return images[state >= kIncluded && state <= kFixed ? state : 0];
}
