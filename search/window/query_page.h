// A query page of the search window's tab control: it checks its fields,
// builds the query of a search, and keeps its history while it is shown.
#pragma once

#include <QPushButton>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "gui_texts.h"
#include "ksd_parseqry.h"
#include "query_build.h"

struct PageContext {
    const GuiTexts& texts;
    CParseQuery& parser;
    std::function<void()> submit;  // runs a search with the current page
};

class QueryPage : public QWidget {
public:
    QueryPage(int id, const PageContext& context);

    // False (after a message box) when a field blocks the search.
    virtual bool Validate() { return true; }
    // Builds the search's query for a source type and notes the submitted
    // words in the history: 0 or a system error code.
    virtual std::uint32_t BuildQuery(std::uint32_t sourceType, SearchQuery* out) = 0;
    // Before the page hides / after it shows.
    virtual void SaveHistory() {}
    virtual void LoadHistory() {}

    // The page's "&Submit": the window's default button while it shows.
    QPushButton* SubmitButton() const { return submit_; }
    // The box the keyboard focus goes to when the page shows.
    virtual QWidget* WordsBox() const = 0;

protected:
    // Enter anywhere on the page submits, whichever button is the default
    // at the moment.
    void keyPressEvent(QKeyEvent* event) override;

    const PageContext& context_;
    QPushButton* submit_;
};
