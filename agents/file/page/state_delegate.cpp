/*
 * Draws each item with its state image at the cell's left edge and reports a left click on that
 * image through the callback given at construction.
 */
#include "state_delegate.h"

#include <QMouseEvent>
#include <QPainter>

#include "state_images.h"

namespace {

constexpr int kImageWidth = 16;
constexpr int kImageHeight = 13;
constexpr int kGap = 2;

}  // namespace

QRect StateDelegate::image_rect(const QRect& cell) {
    // Vertically centered: a cell 20 pixels high puts the image's top 3 pixels below the cell's,
    // (20 - 13) / 2.
    return {cell.left(), cell.top() + (cell.height() - kImageHeight) / 2, kImageWidth, kImageHeight};
}

void StateDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem rest = option;
    // The standard drawing gets the cell minus the image and gap, 18 pixels, so icon and text
    // start after the image.
    rest.rect.setLeft(option.rect.left() + kImageWidth + kGap);
    QStyledItemDelegate::paint(painter, rest, index);
    painter->drawPixmap(image_rect(option.rect).topLeft(), state_image(index.data(kStateRole).toInt()));
}

QSize StateDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    return {size.width() + kImageWidth + kGap, std::max(size.height(), kImageHeight)};
}

bool StateDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                const QModelIndex& index) {
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !image_rect(option.rect).contains(mouse->position().toPoint()))
        return false;
    // The press and a double click on the image are the click's own.
    if (type == QEvent::MouseButtonRelease) clicked_(index);
    return true;
}
