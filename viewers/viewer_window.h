// The quick viewer's window: a document's text, read-only, with a search
// line that highlights every match as the user types.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QString>

class ViewerWindow : public QMainWindow {
public:
    ViewerWindow(const QString& title, const QString& text);

    QPlainTextEdit* textView() const { return text_; }
    QLineEdit* searchLine() const { return search_; }
    QLabel* matchLabel() const { return matches_; }

    // Moves the current match to the next (or previous) one, wrapping.
    void showNextMatch(bool backwards);

private:
    void highlight(const QString& pattern);
    void markCurrent();

    QPlainTextEdit* text_;
    QLineEdit* search_;
    QLabel* matches_;
    QList<QTextEdit::ExtraSelection> found_;
    int current_ = -1;
};
