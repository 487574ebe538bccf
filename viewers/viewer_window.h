// The quick viewer's window: a document's text, read-only, with a find box
// that highlights every match of its words as the user types, and buttons
// to go to the next and the previous match.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QToolButton>

class ViewerWindow : public QMainWindow {
public:
    // `find` fills the find box at the start (the search's words).
    ViewerWindow(const QString& title, const QString& text, const QString& find = {});

    QPlainTextEdit* textView() const { return text_; }
    QLineEdit* searchLine() const { return search_; }
    QLabel* matchLabel() const { return matches_; }
    QToolButton* nextButton() const { return next_; }
    QToolButton* previousButton() const { return previous_; }

    // Moves the current match to the next (or previous) one, wrapping.
    void showNextMatch(bool backwards);

private:
    void highlight(const QString& pattern);
    void markCurrent();

    QPlainTextEdit* text_;
    QLineEdit* search_;
    QLabel* matches_;
    QToolButton* previous_;
    QToolButton* next_;
    QList<QTextEdit::ExtraSelection> found_;
    int current_ = -1;
};

// The terms of a find box: its words, and the text between double quotes
// as one term (a phrase).
QStringList FindTerms(const QString& pattern);
