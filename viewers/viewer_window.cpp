#include "viewer_window.h"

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

const QColor kMatchColour(255, 236, 120);
const QColor kCurrentColour(255, 165, 60);

}  // namespace

ViewerWindow::ViewerWindow(const QString& title, const QString& text)
    : text_(new QPlainTextEdit), search_(new QLineEdit), matches_(new QLabel) {
    setWindowTitle(title);
    text_->setObjectName(QStringLiteral("text"));
    text_->setReadOnly(true);
    text_->setPlainText(text);
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(QStringLiteral("Find in document"));
    search_->setClearButtonEnabled(true);
    matches_->setObjectName(QStringLiteral("matches"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(search_, 1);
    bar->addWidget(matches_);
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->addLayout(bar);
    layout->addWidget(text_, 1);
    setCentralWidget(central);
    resize(800, 600);

    QObject::connect(search_, &QLineEdit::textChanged, this, [this](const QString& pattern) { highlight(pattern); });
    QObject::connect(search_, &QLineEdit::returnPressed, this, [this] { showNextMatch(false); });
    auto* next = new QShortcut(QKeySequence::FindNext, this);
    QObject::connect(next, &QShortcut::activated, this, [this] { showNextMatch(false); });
    auto* previous = new QShortcut(QKeySequence::FindPrevious, this);
    QObject::connect(previous, &QShortcut::activated, this, [this] { showNextMatch(true); });
    auto* find = new QShortcut(QKeySequence::Find, this);
    QObject::connect(find, &QShortcut::activated, search_, [this] { search_->setFocus(); search_->selectAll(); });
    search_->setFocus();
}

void ViewerWindow::highlight(const QString& pattern) {
    found_.clear();
    current_ = -1;
    int count = 0;
    if (!pattern.isEmpty()) {
        QTextDocument* document = text_->document();
        QTextCursor cursor = document->find(pattern, 0);
        while (!cursor.isNull()) {
            if (++count <= kMostHighlights) {
                QTextEdit::ExtraSelection selection;
                selection.cursor = cursor;
                selection.format.setBackground(kMatchColour);
                found_.append(selection);
            }
            cursor = document->find(pattern, cursor);
        }
    }
    if (pattern.isEmpty())
        matches_->clear();
    else if (count == 0)
        matches_->setText(QStringLiteral("No match"));
    else if (count == 1)
        matches_->setText(QStringLiteral("1 match"));
    else
        matches_->setText(QStringLiteral("%1 matches").arg(count));
    if (!found_.isEmpty()) current_ = 0;
    markCurrent();
}

void ViewerWindow::showNextMatch(bool backwards) {
    if (found_.isEmpty()) return;
    const int size = static_cast<int>(found_.size());
    current_ = (current_ + (backwards ? size - 1 : 1)) % size;
    markCurrent();
}

void ViewerWindow::markCurrent() {
    QList<QTextEdit::ExtraSelection> shown = found_;
    if (current_ >= 0) {
        shown[current_].format.setBackground(kCurrentColour);
        QTextCursor at = found_[current_].cursor;
        at.setPosition(at.selectionStart());
        text_->setTextCursor(at);
        text_->ensureCursorVisible();
    }
    text_->setExtraSelections(shown);
}
