/*
 * Keeps the viewer's find box and text view in step. Each change of the find box runs highlight:
 * FindTerms splits the pattern into terms, every match of every term is collected into found_, the
 * list is sorted into text order, overlaps are removed, and the match count is shown. current_
 * indexes found_ and is -1 only when found_ is empty. showNextMatch moves it with wraparound, and
 * markCurrent redraws all matches with the current one in a stronger colour and scrolls to it.
 * found_ and current_ must be set together before markCurrent runs, as highlight and showNextMatch
 * do.
 */
#include "viewer_window.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QKeySequence>
#include <QShortcut>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Beyond this many matches a pattern highlights nothing more; the count
// says so.
constexpr int kMostHighlights = 10000;

// Every match gets the first colour; the match at current_ gets the second.
const QColor kMatchColour(255, 236, 120);
const QColor kCurrentColour(255, 165, 60);

}  // namespace

QStringList FindTerms(const QString& pattern) {
    QStringList terms;
    // A pattern with an odd number of quotes leaves the text after the last quote as a phrase: `a
    // "b c` gives "a" and "b c".
    const QStringList parts = pattern.split(QLatin1Char('"'));
    // Parts at odd places were between quotes.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i % 2 == 1) {
            const QString phrase = parts[i].simplified();
            if (!phrase.isEmpty()) terms.push_back(phrase);
        } else {
            // Words are split only on spaces; other whitespace stays part of a word.
            terms += parts[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        }
    }
    // Duplicates are dropped while the first place of each term is kept, so a term that is
    // repeated is searched once.
    terms.removeDuplicates();
    return terms;
}

ViewerWindow::ViewerWindow(const QString& title, const QString& text, const QString& find)
    : text_(new QPlainTextEdit),
      search_(new QLineEdit),
      matches_(new QLabel),
      previous_(new QToolButton),
      next_(new QToolButton) {
    setWindowTitle(title);
    text_->setObjectName(QStringLiteral("text"));
    text_->setReadOnly(true);
    text_->setPlainText(text);
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(QStringLiteral("Find in document"));
    search_->setClearButtonEnabled(true);
    matches_->setObjectName(QStringLiteral("matches"));
    previous_->setObjectName(QStringLiteral("previous"));
    previous_->setArrowType(Qt::UpArrow);
    previous_->setToolTip(QStringLiteral("Previous match (Shift+F3)"));
    next_->setObjectName(QStringLiteral("next"));
    next_->setArrowType(Qt::DownArrow);
    next_->setToolTip(QStringLiteral("Next match (F3, Enter)"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(search_, 1);
    bar->addWidget(previous_);
    bar->addWidget(next_);
    bar->addWidget(matches_);
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->addLayout(bar);
    layout->addWidget(text_, 1);
    setCentralWidget(central);
    resize(800, 600);

    // The widgets have no parent when created; the layouts and setCentralWidget give them one.
    QObject::connect(search_, &QLineEdit::textChanged, this, [this](const QString& pattern) { highlight(pattern); });
    QObject::connect(search_, &QLineEdit::returnPressed, this, [this] { showNextMatch(false); });
    QObject::connect(next_, &QToolButton::clicked, this, [this] { showNextMatch(false); });
    QObject::connect(previous_, &QToolButton::clicked, this, [this] { showNextMatch(true); });
    auto* next = new QShortcut(QKeySequence::FindNext, this);
    QObject::connect(next, &QShortcut::activated, this, [this] { showNextMatch(false); });
    auto* previous = new QShortcut(QKeySequence::FindPrevious, this);
    QObject::connect(previous, &QShortcut::activated, this, [this] { showNextMatch(true); });
    auto* toFindBox = new QShortcut(QKeySequence::Find, this);
    QObject::connect(toFindBox, &QShortcut::activated, search_, [this] { search_->setFocus(); search_->selectAll(); });
    // The find box is filled after the connections, so a non-empty `find` runs highlight and the
    // window opens with its matches already shown.
    search_->setText(find);
    search_->setFocus();
}

void ViewerWindow::highlight(const QString& pattern) {
    found_.clear();
    current_ = -1;
    int count = 0;
    const QStringList terms = FindTerms(pattern);
    QTextDocument* document = text_->document();
    for (const QString& term : terms) {
        // find without flags ignores case, and each search starts after the previous match, so
        // matches of one term never overlap.
        for (QTextCursor cursor = document->find(term, 0); !cursor.isNull(); cursor = document->find(term, cursor)) {
            // Matches beyond the cap are still counted but get no highlight.
            if (++count > kMostHighlights) continue;
            QTextEdit::ExtraSelection selection;
            selection.cursor = cursor;
            selection.format.setBackground(kMatchColour);
            found_.append(selection);
        }
    }
    // In the order of the text, so that next and previous walk it; a match
    // inside another term's match counts once.
    std::sort(found_.begin(), found_.end(), [](const auto& a, const auto& b) {
        // At an equal start the longer match sorts first, so it is the one kept when overlaps are
        // removed.
        return a.cursor.selectionStart() < b.cursor.selectionStart() ||
               (a.cursor.selectionStart() == b.cursor.selectionStart() && a.cursor.selectionEnd() > b.cursor.selectionEnd());
    });
    // end is the end of the last kept match; a match that starts before it lies inside or across a
    // kept one and is dropped.
    int end = -1;
    const auto overlaps = std::remove_if(found_.begin(), found_.end(), [&](const auto& match) {
        if (match.cursor.selectionStart() < end) return true;
        end = match.cursor.selectionEnd();
        return false;
    });
    // Only highlighted matches can be removed, and min keeps the count from going below zero.
    count -= static_cast<int>(std::min<qsizetype>(found_.end() - overlaps, count));
    found_.erase(overlaps, found_.end());
    if (terms.isEmpty())
        matches_->clear();
    else if (count == 0)
        matches_->setText(QStringLiteral("No match"));
    else if (count == 1)
        matches_->setText(QStringLiteral("1 match"));
    else
        matches_->setText(QStringLiteral("%1 matches").arg(count));
    // The first match in text order becomes current; with no matches current_ stays -1 and
    // markCurrent only clears the highlights.
    if (!found_.isEmpty()) current_ = 0;
    markCurrent();
}

void ViewerWindow::showNextMatch(bool backwards) {
    if (found_.isEmpty()) return;
    const int size = static_cast<int>(found_.size());
    // Going backwards adds size - 1 instead of subtracting 1, which keeps the value non-negative:
    // with 4 matches, 0 goes to 3.
    current_ = (current_ + (backwards ? size - 1 : 1)) % size;
    markCurrent();
}

void ViewerWindow::markCurrent() {
    // The current colour is applied to a copy, so found_ keeps the plain colour for the next
    // redraw.
    QList<QTextEdit::ExtraSelection> shown = found_;
    if (current_ >= 0) {
        shown[current_].format.setBackground(kCurrentColour);
        QTextCursor at = found_[current_].cursor;
        // Moving to the match's start removes the selection, so the match keeps its highlight
        // colour and the view scrolls to where it begins.
        at.setPosition(at.selectionStart());
        text_->setTextCursor(at);
        text_->ensureCursorVisible();
    }
    text_->setExtraSelections(shown);
}
