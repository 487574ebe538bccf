/*
 * Draws a passage with its marked words picked out, in two forms: the delegate paints the result
 * list's Text cells itself, and MarkedHtml builds rich text for other views. Both walk the
 * passage's marks as (start, length) pairs and give each one bold black text on kMarkColour. The
 * delegate asks the model for the cell's passage, and cells without one are painted by the base
 * delegate unchanged.
 */
#include "marked_text.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

#include "system_text.h"

namespace {

const QColor kMarkColour(255, 236, 120);

}  // namespace

MarkedTextDelegate::MarkedTextDelegate(const ResultModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

void MarkedTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const Passage* passage = model_.PassageAt(index);
    // Null for every column but Text, and for a Text cell whose passage is not read or was not
    // found, so those cells keep the plain drawing.
    if (!passage) return QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // The text is kept before it is cleared, so the style paints no text of its own under the
    // marked one.
    const QString text = cell.text;
    // The style draws the cell without its text (background, selection,
    // focus); the text follows with its marks, clipped to its place.
    cell.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    const QRect place = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget);

    QTextLayout layout(text, cell.font);
    QList<QTextLayout::FormatRange> formats;
    for (const auto& [start, length] : passage->marks) {
        QTextLayout::FormatRange range;
        range.start = static_cast<int>(start);
        range.length = static_cast<int>(length);
        range.format.setFontWeight(QFont::Bold);
        range.format.setBackground(kMarkColour);
        range.format.setForeground(Qt::black);
        formats.push_back(range);
    }
    layout.setFormats(formats);
    QTextOption noWrap;
    noWrap.setWrapMode(QTextOption::NoWrap);
    // One line that never wraps; text wider than the cell runs past `place` and is cut off by the
    // clip below.
    layout.setTextOption(noWrap);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // The line takes every character of the text, so the marks' offsets (e.g. start 12, length 4)
    // fall on the same characters they name.
    line.setNumColumns(static_cast<int>(text.size()));
    layout.endLayout();

    painter->save();
    painter->setClipRect(place);
    const bool selected = cell.state & QStyle::State_Selected;
    // Unmarked text follows the selection colour; marked ranges keep their own black foreground on
    // the mark colour.
    painter->setPen(cell.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    // One pixel of room, as the style leaves before a cell's text.
    layout.draw(painter, QPointF(place.left() + 1, place.top() + (place.height() - line.height()) / 2));
    painter->restore();
}

// Marks are taken in order as they stand. For "a cat sat" with the mark (2, 3), the result is "a "
// escaped, then "cat" in a <b>, then " sat". `at` ends at 5 and the tail is appended after the
// loop.
QString MarkedHtml(const Passage& passage) {
    const QString text = FromSystem(passage.text);
    QString html;
    qsizetype at = 0;
    for (const auto& [start, length] : passage.marks) {
        const auto from = static_cast<qsizetype>(start);
        html += text.mid(at, from - at).toHtmlEscaped();
        html += QStringLiteral("<b style=\"background-color:%1\">").arg(kMarkColour.name()) +
                text.mid(from, static_cast<qsizetype>(length)).toHtmlEscaped() + QStringLiteral("</b>");
        at = from + static_cast<qsizetype>(length);
    }
    return html + text.mid(at).toHtmlEscaped();
}
