// A data home in which the indexer's windows run offscreen: the test agent
// over a directory of objects (the run fixture's), the agent with a settings
// page, index directories, no schedule, recorded message boxes, and stand-ins
// for the sound player and xdg-open that record how they were started.
#pragma once

#include <QApplication>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "event_wait.h"
#include "modal_dialog.h"
#include "platform/library.h"
#include "run_fixture.h"
#include "status_window.h"
#include "tamber_texts.h"

namespace tamber_test {

// The control with a numeric id below `root`; fails the test when missing.
template <typename T = QWidget>
T* Control(const QObject* root, int id) {
    T* control = root->findChild<T*>(QString::number(id));
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
}

// The visible top-level window of that title, or null.
QWidget* TopLevel(const QString& title);

using testsupport::WithModal;

class WindowFixture : public pipeline_test::RunFixture {
protected:
    static constexpr std::uint32_t kPageAgentType = 9;

    void SetUp() override;
    void TearDown() override;

    // Registers the agent with a settings page (enabled unless told);
    // returns the key path of its root.
    std::string RegisterPageAgent(bool enabled = true);
    // Removes the run fixture's test agent, so that no agent is registered.
    void UnregisterTestAgent();

    std::unique_ptr<CStatusWindow> MakeWindow(StartSwitch start = StartSwitch::none);

    // The message boxes shown so far, one "caption<TAB>flags<TAB>text" line each.
    std::vector<std::string> Boxes() const;
    // The command lines the sound player and xdg-open stand-ins were started with.
    std::vector<std::string> Launches() const;

    // The page agent's exports.
    std::string PageAgentCalls() const;
    void ClearPageAgentCalls() const;
    void SetPageAgentValid(int valid) const;
    int PageAgentDebug() const;

    const TamberTexts texts_{"EN"};
    std::string soundFile_;

private:
    std::string previousPath_;
    std::unique_ptr<plat::Library> pageAgent_;
};

}  // namespace tamber_test
