#include "tray_icons.h"

#include <QPainter>
#include <QPixmap>

namespace {

enum class Style { window, even, odd };

// A magnifying glass over two linked pages: the browser's search reaching
// the desktop. The odd-count icon lights the link.
QPixmap Draw(int size, Style style) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 32.0, size / 32.0);

    const QColor edge(0x3c, 0x46, 0x55);
    painter.setPen(QPen(edge, 1.2));
    painter.setBrush(QColor(0xfb, 0xfb, 0xf7));
    painter.drawRect(QRectF(2, 3, 12, 15));
    painter.drawRect(QRectF(11, 10, 12, 15));

    const QColor link = style == Style::odd ? QColor(0x2e, 0xa0, 0x43) : QColor(0x9a, 0xa3, 0xb0);
    painter.setPen(QPen(link, 2.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(6, 8), QPointF(18, 20));

    const QColor glass = style == Style::window ? QColor(0x1f, 0x5f, 0xae) : edge;
    painter.setPen(QPen(glass, 3.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(25, 25), QPointF(30, 30));
    painter.setPen(QPen(glass, 2.4));
    painter.setBrush(QColor(0xc8, 0xe0, 0xf8, 170));
    painter.drawEllipse(QPointF(21, 21), 5.5, 5.5);
    return pixmap;
}

QIcon Icon(Style style) {
    QIcon icon;
    for (int size : {16, 22, 32, 48}) icon.addPixmap(Draw(size, style));
    return icon;
}

}  // namespace

QIcon WindowIcon() { return Icon(Style::window); }

QIcon TrayIcon(long connections) { return Icon(connections % 2 == 0 ? Style::even : Style::odd); }
