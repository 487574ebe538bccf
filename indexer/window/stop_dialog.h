// "Note on stopping index progress": what becomes of a run the user stops.
#pragma once

#include "tamber_texts.h"

class QWidget;

enum class StopChoice {
    discard,   // stop and throw the new index away
    use,       // stop and make the new index searchable as it is
    carryOn,   // go on indexing (also when the dialog is closed)
};

// Asks, modally.
StopChoice AskStop(QWidget* parent, const TamberTexts& texts);
