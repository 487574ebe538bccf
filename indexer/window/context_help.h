// Context help: the help request key (F1) on a control, or the right mouse
// button on it, opens the control's pop-up topic among the help pages.
#pragma once

#include <QObject>

#include <cstdint>
#include <map>

#include "tamber_texts.h"

class QWidget;

// Opens a help page; a message box says so when it cannot be opened.
void ShowHelp(const TamberTexts& texts, std::uint32_t topic);

class ContextHelp : public QObject {
public:
    ContextHelp(QObject* parent, const TamberTexts& texts) : QObject(parent), texts_(texts) {}

    // `control` (and, for a group, each control of it) opens `topic`.
    void Add(QWidget* control, std::uint32_t topic);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const TamberTexts& texts_;
    std::map<const QObject*, std::uint32_t> topics_;
};
