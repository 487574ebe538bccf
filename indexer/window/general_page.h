// The configuration dialog's General page (dialog 139): which agents take
// part in indexing, and how the end of a run is announced.
#pragma once

#include <QWidget>

#include "configuration_owner.h"
#include "ksd_agntload.h"
#include "tamber_texts.h"

class QCheckBox;
class QListWidget;

class CGeneralPage : public QWidget {
public:
    CGeneralPage(QWidget* parent, CAgent& agents, CConfigurationOwner& owner, const TamberTexts& texts);

    int Validate() { return 1; }
    // Enables or disables every listed agent as checked, hands the two
    // flags to the status window, and destroys the page. Returns 0.
    int Destroy();
    // The focus goes to the list.
    void Activate();

private:
    CAgent& agents_;
    CConfigurationOwner& owner_;
    QListWidget* sources_ = nullptr;
    QCheckBox* showDialog_ = nullptr;
    QCheckBox* playSound_ = nullptr;
    // The agents in use by a run cannot be changed: the list is then only shown.
    bool sourcesFixed_ = false;
};
