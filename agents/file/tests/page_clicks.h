// Using the file agent's settings page as a user does: its folders and
// entries found by their texts under the controls' ids, and clicks on their
// state images.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>

#include <initializer_list>

namespace pagetest {

enum PageControl : int { kPage = 1141, kFileTypes = 3017, kTree = 3044, kList = 3045 };

enum PageState : int { kIncludedState = 1, kExcludedState = 2, kPartialState = 3, kFixedState = 4 };

// The role of an item's selection state.
inline constexpr int kStateRole = Qt::UserRole + 1;

inline int State(const QTreeWidgetItem* item) { return item ? item->data(0, kStateRole).toInt() : 0; }
inline int State(const QListWidgetItem* item) { return item ? item->data(kStateRole).toInt() : 0; }

// The tree item reached from the top-level item `labels[0]` through the
// children labelled by the others, each expanded on the way as a user
// would; null (and a failure) when one is missing.
inline QTreeWidgetItem* Folder(QTreeWidget* tree, std::initializer_list<QString> labels) {
    QTreeWidgetItem* item = nullptr;
    for (const QString& label : labels) {
        QTreeWidgetItem* next = nullptr;
        if (!item) {
            for (int i = 0; i < tree->topLevelItemCount() && !next; ++i)
                if (tree->topLevelItem(i)->text(0) == label) next = tree->topLevelItem(i);
        } else {
            item->setExpanded(true);
            for (int i = 0; i < item->childCount() && !next; ++i)
                if (item->child(i)->text(0) == label) next = item->child(i);
        }
        EXPECT_NE(next, nullptr) << "no folder " << label.toStdString();
        if (!next) return nullptr;
        item = next;
    }
    return item;
}

inline QListWidgetItem* Entry(QListWidget* list, const QString& name) {
    const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    EXPECT_EQ(found.size(), 1) << "no entry " << name.toStdString();
    return found.isEmpty() ? nullptr : found.front();
}

inline QStringList Entries(QListWidget* list) {
    QStringList names;
    for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
    return names;
}

// Clicks the state image at the left of an item.
inline void ClickState(QAbstractItemView* view, const QModelIndex& index) {
    view->scrollTo(index);
    QApplication::processEvents();
    const QRect cell = view->visualRect(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.left() + 8, cell.center().y()));
    QApplication::processEvents();
}

inline void ClickState(QTreeWidget* tree, QTreeWidgetItem* item) {
    ASSERT_NE(item, nullptr);
    ClickState(tree, tree->indexFromItem(item));
}

inline void ClickState(QListWidget* list, QListWidgetItem* item) {
    ASSERT_NE(item, nullptr);
    ClickState(list, list->indexFromItem(item));
}

// Where a user clicks an item's name, made visible first.
inline QPoint NamePoint(QAbstractItemView* view, const QModelIndex& index) {
    view->scrollTo(index);
    QApplication::processEvents();
    const QRect cell = view->visualRect(index);
    return {cell.left() + 40, cell.center().y()};
}

// Clicks an item's name: the tree selects it.
inline void ClickName(QTreeWidget* tree, QTreeWidgetItem* item) {
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, NamePoint(tree, tree->indexFromItem(item)));
    QApplication::processEvents();
}

// Double-clicks an entry's name. A widget's double click is one event: the
// first click comes before it.
inline void DoubleClickName(QListWidget* list, QListWidgetItem* item) {
    ASSERT_NE(item, nullptr);
    const QPoint name = NamePoint(list, list->indexFromItem(item));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, name);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, name);
    QApplication::processEvents();
}

}  // namespace pagetest
