// The status window: the state of the searchable index, the next scheduled
// run and, while a run goes on, its progress. It owns the agent table and
// the run, keeps the schedule, answers the tray icon and the messages of
// other programs, and opens the configuration, debug and about dialogs.
#pragma once

#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <thread>

#include "INDEX.h"
#include "command_line.h"
#include "configuration_owner.h"
#include "run_statistics.h"
#include "tamber_texts.h"
#include "tray_icon.h"
#include "window_messages.h"

class QLabel;
class QMovie;
class QPushButton;
class CCompletionWindow;

class CStatusWindow : public QWidget, public CIndexOwner, public CConfigurationOwner {
    Q_OBJECT
public:
    // Loads the agent table, reads the statistics, the schedule and the
    // notification flags, and adds the tray icon. `relay` holds the
    // application title for this instance.
    CStatusWindow(const TamberTexts& texts, const WORDENUM_VECTORS& words, StartSwitch start,
                  std::unique_ptr<WindowMessageRelay> relay);
    ~CStatusWindow() override;

    // Applies the command line and starts the schedule check (each second).
    void Start();

    // A button or a tray menu item.
    void OnCommand(int id);

    // A disk (IDS_DISK_FULL) or memory (IDS_OUT_OF_MEMORY) failure, met on
    // any thread. Where a user can answer, its message asks whether a new
    // indexer should start: true for Yes. In the command-line modes and
    // without a display nobody is asked and nothing restarts: the program
    // ends with exit code 1, `why` on standard error.
    bool AskRestartAfterFailure(std::uint32_t message, const std::string& why);

    // Ends the program after a failure (once a run has wound up), starting
    // a new indexer first on `restart`.
    void EndAfterFailure(bool restart);

    bool Running() const { return run_ != nullptr; }
    CAgent& Agents() { return agents_; }
    TrayState CurrentTrayState() const;
    std::optional<std::time_t> NextRun() const { return nextRun_; }

    // CConfigurationOwner.
    const SCHEDULE& GetSchedule() const override { return schedule_; }
    void SetSchedule(const SCHEDULE& schedule) override;
    NOTIFICATION GetNotification() const override { return notification_; }
    void SetNotification(const NOTIFICATION& notification) override;
    bool IndexingRuns() const override { return Running(); }

    // CIndexOwner: called on the run thread.
    void OnIndexComplete(CIndex& run) override;
    void OnIndexFailure(std::uint32_t message) override;

signals:
    // The program is to end with this exit code.
    void programEnded(int exitCode);

protected:
    void closeEvent(QCloseEvent* event) override;
    // The window's own menu, standing in for the system menu's About item.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void BuildControls();
    void Collapse(bool collapsed);
    void ShowStatistics();
    void ComputeNextRun(bool programStart);
    void ShowScheduledRun();
    void UpdateTray();
    void ShowWindowFront();
    void HideWindow();
    void Exit();
    // Ends the program; a run going on is stopped and discarded first.
    void WindUp();
    void StartRun();
    void StopRun();
    void RequestStop();
    void ShowProgress();
    void OnRunEnded();
    void OnScheduleCheck();
    void Configure();
    void About();
    void EndProgram(int exitCode);
    // Whether the failure messages can ask someone: not in the command-line
    // modes, and not on the offscreen platform (no display).
    bool UserCanAnswer() const;

    const TamberTexts& texts_;
    const WORDENUM_VECTORS wordFns_;
    const StartSwitch switch_;
    std::unique_ptr<WindowMessageRelay> relay_;
    CAgent agents_;

    // Controls.
    QPushButton* indexButton_ = nullptr;
    QLabel* builtField_ = nullptr;
    QLabel* durationField_ = nullptr;
    QLabel* wordsField_ = nullptr;
    QLabel* itemsField_ = nullptr;
    QLabel* scheduledField_ = nullptr;
    QWidget* lower_ = nullptr;
    QLabel* newStartField_ = nullptr;
    QLabel* newWordsField_ = nullptr;
    QLabel* newItemsField_ = nullptr;
    QLabel* currentItemField_ = nullptr;
    QLabel* animation_ = nullptr;
    QMovie* movie_ = nullptr;
    CTrayIcon* tray_ = nullptr;
    CCompletionWindow* completion_ = nullptr;
    QTimer scheduleTimer_;
    QTimer progressTimer_;

    // State.
    bool visible_ = true;
    bool stopping_ = false;
    bool userStopped_ = false;
    bool configOpen_ = false;
    bool aboutOpen_ = false;
    bool exiting_ = false;
    bool restartAtEnd_ = false;
    int debug_ = 0;  // "tamber/gui"
    SCHEDULE schedule_;
    std::optional<std::time_t> nextRun_;
    NOTIFICATION notification_;
    RunStatistics statistics_;

    // The run, its start, and the thread that waits for it to stop.
    std::unique_ptr<CIndex> run_;
    std::uint64_t runSerial_ = 0;
    std::time_t runStart_ = 0;
    std::thread stopper_;
    // Set on the run thread by a disk or memory failure.
    std::atomic<bool> runFailed_{false};
    std::atomic<bool> restartAfterFailure_{false};
    // A failure ended the program with nobody to ask: exit code 1.
    std::atomic<bool> failedUnasked_{false};
};
