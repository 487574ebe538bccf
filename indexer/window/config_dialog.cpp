/*
 * Builds the settings dialog as a tab bar over a framed display area. Every page is a child laid
 * over the same rectangle, and only the current one is shown. Schedule and General come first,
 * then one tab per enabled agent with vectors, each kept as a row of the page and its validate,
 * destroy and activate functions. Changing tab or closing asks the current page to validate, and 0
 * keeps the tab or the dialog. Pages are destroyed once, agents' pages first, then General, then
 * Schedule, from done or from the destructor.
 */
#include "config_dialog.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "general_page.h"
#include "schedule_page.h"
#include "system_text.h"
#include "tamber_controls.h"

namespace {

// The tab of an agent that hands back no page of its own.
QWidget* PagelessAgent(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("This information source has no settings of its own."), page),
                      0, Qt::AlignTop);
    return page;
}

int AlwaysAcceptable() { return 1; }
int NothingToDestroy() { return 0; }
void NothingToActivate() {}

}  // namespace

CConfigDialog::CConfigDialog(QWidget* parent, CAgent& agents, CConfigurationOwner& owner, const TamberTexts& texts)
    : QDialog(parent) {
    SetControlId(this, IDD_CONFIG);
    setWindowTitle(FromSystemText(texts.get(IDS_CONFIG_TITLE)));
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabBar(this);
    SetControlId(tabs_, IDC_TABS);
    tabs_->setDrawBase(true);
    tabs_->setExpanding(false);
    layout->addWidget(tabs_);
    displayArea_ = new QFrame(this);
    displayArea_->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(displayArea_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), IDC_OK);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), IDC_CANCEL);
    // Only OK is shown; Escape still reaches done through reject, so validation applies there too.
    buttons->button(QDialogButtonBox::Cancel)->hide();
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);

    auto* schedule = new CSchedulePage(this, owner, texts);
    AddPage(FromSystemText(texts.get(IDS_TAB_SCHEDULE)),
            {schedule, [schedule] { return schedule->Validate(); }, [schedule] { return schedule->Destroy(); },
             [schedule] { schedule->Activate(); }});
    auto* general = new CGeneralPage(this, agents, owner, texts);
    AddPage(FromSystemText(texts.get(IDS_TAB_GENERAL)),
            {general, [general] { return general->Validate(); }, [general] { return general->Destroy(); },
             [general] { general->Activate(); }});
    for (const AGENT_ENTRY& agent : agents.entries) {
        // Only an enabled value of exactly 1 counts; 0 or 2 skips the agent.
        if (agent.enabled != 1 || !agent.vectors) continue;
        const AGENT_VECTORS& entry = *agent.vectors;
        void* created = nullptr;
        if (entry.createPropertyPage)
            entry.createPropertyPage(static_cast<QWidget*>(this), agent.root.c_str(), &created);
        QWidget* page = created ? static_cast<QWidget*>(created) : PagelessAgent(this);
        // An agent without one of the functions has nothing to check, store or do there.
        AddPage(FromSystemText(agent.name),
                {page, entry.validatePropertyPage ? std::function<int()>(entry.validatePropertyPage) : AlwaysAcceptable,
                 created && entry.destroyPropertyPage ? std::function<int()>(entry.destroyPropertyPage)
                                                      : std::function<int()>([page] {
                                                            delete page;
                                                            return NothingToDestroy();
                                                        }),
                 entry.activatePropertyPage ? std::function<void()>(entry.activatePropertyPage) : NothingToActivate});
    }

    QSize area;
    // The minimum is the largest page hint plus 16, covering the 8-pixel inset on each side in
    // PlacePages.
    for (const PageRow& row : rows_) area = area.expandedTo(row.page->sizeHint());
    displayArea_->setMinimumSize(area + QSize(16, 16));
    // Connected after the tabs exist, so the currentChanged a tab bar emits when its first tab is
    // added never reaches OnTabChanged.
    connect(tabs_, &QTabBar::currentChanged, this, &CConfigDialog::OnTabChanged);
    rows_[0].page->show();
    rows_[0].activate();
}

CConfigDialog::~CConfigDialog() { DestroyPages(); }

void CConfigDialog::AddPage(const QString& label, PageRow row) {
    // Hidden until its tab is chosen.
    row.page->hide();
    tabs_->addTab(label);
    rows_.push_back(std::move(row));
}

void CConfigDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    PlacePages();
}

void CConfigDialog::PlacePages() {
    // Every page covers the display area below the tabs exactly.
    const QRect area = displayArea_->geometry().adjusted(8, 8, -8, -8);
    for (const PageRow& row : rows_) {
        row.page->setGeometry(area);
        // Raised above the frame, their sibling, so the frame's panel is not painted over them.
        row.page->raise();
    }
}

void CConfigDialog::OnTabChanged(int index) {
    // Skips the -1 an emptied bar emits and a repeat of the current index.
    if (rows_.empty() || index == current_ || index < 0) return;
    if (rows_[current_].validate() == 0) {
        // Refused: the current tab stays.
        const QSignalBlocker blocker(tabs_);
        tabs_->setCurrentIndex(current_);
        return;
    }
    rows_[current_].page->hide();
    current_ = index;
    rows_[current_].activate();
    rows_[current_].page->show();
}

void CConfigDialog::done(int result) {
    // Once destroyed, rows_ is empty, so the check is skipped and the dialog just closes.
    if (!destroyed_ && rows_[current_].validate() == 0) return;
    DestroyPages();
    QDialog::done(result);
}

void CConfigDialog::DestroyPages() {
    if (destroyed_) return;
    destroyed_ = true;
    // Needs the two fixed rows, which the constructor always adds; destruction runs in the reverse
    // of creation order.
    for (std::size_t row = 2; row < rows_.size(); ++row) rows_[row].destroy();
    rows_[1].destroy();
    rows_[0].destroy();
    rows_.clear();
}
