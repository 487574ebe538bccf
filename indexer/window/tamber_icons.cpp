#include "tamber_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

enum class Style { program, idle, indexing };

// A page with lines of text under a magnifying glass: blue for the program,
// slate in the tray, amber with the lines it has passed marked while indexing.
QPixmap Draw(int size, Style style) {
    const bool indexing = style == Style::indexing;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 32.0, size / 32.0);

    painter.setPen(QPen(QColor(0x4a, 0x55, 0x68), 1.2));
    painter.setBrush(QColor(0xfb, 0xfb, 0xf7));
    QPainterPath page;
    page.moveTo(4, 2);
    page.lineTo(18, 2);
    page.lineTo(24, 8);
    page.lineTo(24, 29);
    page.lineTo(4, 29);
    page.closeSubpath();
    painter.drawPath(page);

    for (int line = 0; line < 5; ++line) {
        const bool marked = indexing && line < 3;
        painter.setPen(QPen(marked ? QColor(0xe0, 0x8a, 0x00) : QColor(0x9a, 0xa3, 0xb0), 2));
        painter.drawLine(QPointF(8, 9 + line * 4), QPointF(line == 4 ? 15 : 20, 9 + line * 4));
    }

    const QColor glass = indexing                  ? QColor(0xe0, 0x8a, 0x00)
                         : style == Style::program ? QColor(0x1f, 0x4e, 0x8c)
                                                   : QColor(0x3c, 0x46, 0x55);
    painter.setPen(QPen(glass, 3.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(24, 24), QPointF(30, 30));
    painter.setPen(QPen(glass, 2.6));
    painter.setBrush(QColor(0xc8, 0xe0, 0xf8, 170));
    painter.drawEllipse(QPointF(19, 19), 6.5, 6.5);
    return pixmap;
}

QIcon Icon(Style style) {
    QIcon icon;
    for (int size : {16, 22, 32, 48, 64}) icon.addPixmap(Draw(size, style));
    return icon;
}

}  // namespace

QIcon ProgramIcon() { return Icon(Style::program); }
QIcon IdleTrayIcon() { return Icon(Style::idle); }
QIcon IndexingTrayIcon() { return Icon(Style::indexing); }
