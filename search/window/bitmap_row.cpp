/*
 * Places one BitmapButton per loaded bitmap from left to right by hand, without a layout. Each
 * button paints its pixmap at the pixmap's fixed size, and a left click passes the keyboard
 * modifiers to the row's callback together with the button's Button value.
 */
#include "bitmap_row.h"

#include <QMouseEvent>
#include <QPainter>

#include "gui_files.h"
#include "gui_ids.h"

namespace {

constexpr int kGap = 2;
// The order must match the Button enum and the ids IDC_BITMAP_MAIN + i.
constexpr const char* kNames[] = {"main", "advanced", "simple", "surprise", "help"};

}  // namespace

BitmapButton::BitmapButton(int id, const QPixmap& pixmap, Click click, QWidget* parent)
    : QWidget(parent), pixmap_(pixmap), click_(std::move(click)) {
    setObjectName(GUI_ID_NAME(id));
    setFixedSize(pixmap_.size());
    setCursor(Qt::PointingHandCursor);
}

void BitmapButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, pixmap_);
}

void BitmapButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) click_(event->modifiers());
}

BitmapRow::BitmapRow(Click click, QWidget* parent) : QWidget(parent) {
    int x = 0;
    int height = 0;
    for (int i = 0; i < kButtons; ++i) {
        const QPixmap pixmap(QString::fromStdString(BitmapPath(kNames[i])));
        // A missing bitmap leaves no gap, but the index i still gives the following buttons their
        // own ids and Button values.
        if (pixmap.isNull()) continue;
        const auto button = static_cast<Button>(i);
        auto* widget = new BitmapButton(IDC_BITMAP_MAIN + i, pixmap,
                                        [click, button](Qt::KeyboardModifiers modifiers) { click(button, modifiers); },
                                        this);
        widget->move(x, 0);
        x += pixmap.width() + kGap;
        height = std::max(height, pixmap.height());
    }
    // The trailing gap is taken off; pixmaps 40 and 30 wide give x 42, then 74, and a width of 72.
    // With no bitmaps the row is 0 by 0.
    setFixedSize(std::max(0, x - kGap), height);
}
