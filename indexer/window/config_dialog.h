// The configuration dialog (dialog 138): a tab per page, the Schedule page,
// the General page and one page for each enabled agent, kept in a page
// table whose functions validate, store and destroy, and activate a page.
#pragma once

#include <QDialog>

#include <functional>
#include <vector>

#include "configuration_owner.h"
#include "ksd_agntload.h"
#include "tamber_texts.h"

class QFrame;
class QTabBar;

class CConfigDialog : public QDialog {
public:
    CConfigDialog(QWidget* parent, CAgent& agents, CConfigurationOwner& owner, const TamberTexts& texts);
    // Destroys the pages if closing has not (their settings are stored then too).
    ~CConfigDialog() override;

    // OK, Cancel, Escape and the close box: the current page is validated;
    // the dialog stays open when it refuses.
    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct PageRow {
        QWidget* page;
        std::function<int()> validate;
        std::function<int()> destroy;
        std::function<void()> activate;
    };

    void AddPage(const QString& label, PageRow row);
    void OnTabChanged(int index);
    void PlacePages();
    // Agent pages in tab order, then General, then Schedule.
    void DestroyPages();

    QTabBar* tabs_ = nullptr;
    QFrame* displayArea_ = nullptr;
    std::vector<PageRow> rows_;
    int current_ = 0;
    bool destroyed_ = false;
};
