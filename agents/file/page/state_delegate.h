// Draws an item of the page's tree or list with its state image before its
// icon and text, and reports a click on the image.
#pragma once

#include <QStyledItemDelegate>

#include <functional>

class StateDelegate : public QStyledItemDelegate {
public:
    static constexpr int kStateRole = Qt::UserRole + 1;

    using Clicked = std::function<void(const QModelIndex&)>;
    StateDelegate(QObject* parent, Clicked clicked) : QStyledItemDelegate(parent), clicked_(std::move(clicked)) {}

    // Where the state image lies in an item's cell.
    static QRect image_rect(const QRect& cell);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    Clicked clicked_;
};
