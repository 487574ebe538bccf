// The about box (dialog 100): the program's name, version, build and build
// date, centred over the status window.
#pragma once

#include <QDialog>

#include "tamber_texts.h"

class CAboutBox : public QDialog {
public:
    CAboutBox(QWidget* parent, const TamberTexts& texts);
};
