// "Index Completed": the figures of a run that has just ended, shown without
// blocking anything.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QLabel;

class CCompletionWindow : public QDialog {
public:
    explicit CCompletionWindow(QWidget* parent, const std::string& title);

    // Fills in the figures (Windows-1252 texts) and shows the window.
    void ShowRun(const std::string& start, const std::string& finish, const std::string& duration,
                 std::uint32_t words, std::uint32_t items);

private:
    QLabel* start_;
    QLabel* finish_;
    QLabel* duration_;
    QLabel* words_;
    QLabel* items_;
};
