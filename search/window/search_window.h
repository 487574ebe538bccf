// The search window: the bitmap row, the source chooser, the query pages,
// the hit line and the result list, and the objects a search needs (agents,
// gateways, query translator).
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <array>
#include <memory>
#include <vector>

#include "bitmap_row.h"
#include "gui_texts.h"
#include "item_actions.h"
#include "ksd_agntload.h"
#include "ksd_gateway.h"
#include "ksd_parseqry.h"
#include "platform/window_registry.h"
#include "query_page.h"
#include "result_list.h"
#include "sources.h"

class SearchWindow : public QDialog {
public:
    explicit SearchWindow(const GuiTexts& texts);
    ~SearchWindow() override;

    // Runs a search with the current page and source (the Submit command).
    void RunSearch();
    // Brings the indexer's window forward, or starts the indexer.
    void IndexSetup();
    // The first gateway's own setup.
    void InternetSetup();
    void SelectPage(int page);

    ResultList& Results() const { return *results_; }
    QueryPage& Page(int page) const { return *pages_[static_cast<std::size_t>(page)]; }
    const CGateway& Gateways() const { return *gateways_; }

    // Saves the window's settings on every way of closing it.
    void done(int result) override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreatePages();
    void PageChanged(int page);
    void BitmapClicked(BitmapRow::Button button, Qt::KeyboardModifiers modifiers);
    void RestorePlacement();
    void SaveSettings();

    const GuiTexts& texts_;
    // The process-wide objects of a search, in order of creation.
    std::unique_ptr<CAgent> agents_;
    std::unique_ptr<CGateway> gateways_;
    std::unique_ptr<CParseQuery> parser_;
    std::unique_ptr<ItemActions> actions_;
    std::unique_ptr<PageContext> pageContext_;
    std::vector<SourceEntry> sources_;

    BitmapRow* bitmaps_;
    QLabel* sourceLabel_;
    QComboBox* source_;
    QPushButton* indexSetup_;
    QPushButton* internetSetup_;
    QTabWidget* tabs_;
    std::array<QueryPage*, 3> pages_ = {};
    int shownPage_ = -1;
    QLabel* hits_;
    ResultList* results_;

    QSize lastSize_;
    // Registered under the window title, so that other programs can end it.
    std::unique_ptr<plat::WindowEndpoint> endpoint_;
};
