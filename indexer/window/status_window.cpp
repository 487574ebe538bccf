#include "status_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMovie>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cstdio>

#include "about_box.h"
#include "completion_sound.h"
#include "completion_window.h"
#include "config_dialog.h"
#include "context_help.h"
#include "debug_dialog.h"
#include "installed_files.h"
#include "ksd_cmn.h"
#include "ksd_idx.h"
#include "platform/codepage.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "status_format.h"
#include "stop_dialog.h"
#include "system_text.h"
#include "tamber_controls.h"
#include "tamber_icons.h"
#include "tamber_resources.h"

namespace {

constexpr int kScheduleCheckMs = 1000;
constexpr int kProgressMs = 3000;
constexpr int kStartupHideMs = 3000;
// The current item's field keeps this width whatever the item's length.
constexpr int kItemWidth = 420;

#define STATUS_LOG(...)                                                  \
    do {                                                                 \
        if (debug_) WriteLogEntry(__FILE__, __LINE__, __VA_ARGS__);      \
    } while (0)

QLabel* Caption(QWidget* parent, int id, const char* text) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    SetControlId(label, id);
    return label;
}

QLabel* Value(QWidget* parent, int id) {
    auto* label = new QLabel(parent);
    SetControlId(label, id);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setMinimumWidth(150);
    return label;
}

// A caption and its field in a row of a group's grid, both opening the
// group's help topic; returns the field.
QLabel* FieldRow(QGridLayout* grid, int row, ContextHelp* help, std::uint32_t topic, int captionId,
                 const char* caption, int fieldId) {
    QWidget* group = grid->parentWidget();
    QLabel* label = Caption(group, captionId, caption);
    QLabel* field = Value(group, fieldId);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    help->Add(label, topic);
    help->Add(field, topic);
    return field;
}

QPushButton* Button(QWidget* parent, int id, const QString& text) {
    auto* button = new QPushButton(text, parent);
    SetControlId(button, id);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

CStatusWindow::CStatusWindow(const TamberTexts& texts, const WORDENUM_VECTORS& words, StartSwitch start,
                             std::unique_ptr<WindowMessageRelay> relay)
    : texts_(texts), wordFns_(words), switch_(start), relay_(std::move(relay)) {
    setWindowTitle(FromSystemText(texts_.get(IDS_APP_TITLE)));
    setWindowIcon(ProgramIcon());
    agents_.Load();
    BuildControls();

    statistics_ = ReadRunStatistics();
    ShowStatistics();
    schedule_ = ReadSchedule();
    ComputeNextRun(true);
    ShowScheduledRun();
    notification_ = ReadNotification();

    tray_ = new CTrayIcon(this, [this] { return CurrentTrayState(); });
    connect(tray_, &CTrayIcon::command, this, &CStatusWindow::OnCommand);
    Collapse(true);
    movie_ = new QMovie(QString::fromStdString(AppPathFile(TAMBER_ANIMATION)), QByteArray(), this);
    animation_->setMovie(movie_);
    movie_->jumpToFrame(0);
    UpdateTray();

    connect(relay_.get(), &WindowMessageRelay::hideRequested, this, &CStatusWindow::HideWindow);
    connect(relay_.get(), &WindowMessageRelay::activateRequested, this, &CStatusWindow::ShowWindowFront);
    // Logging off or shutting down ends the program.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { exiting_ = true; });
    scheduleTimer_.setSingleShot(true);
    scheduleTimer_.setInterval(kScheduleCheckMs);
    connect(&scheduleTimer_, &QTimer::timeout, this, &CStatusWindow::OnScheduleCheck);
    progressTimer_.setInterval(kProgressMs);
    connect(&progressTimer_, &QTimer::timeout, this, &CStatusWindow::ShowProgress);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

CStatusWindow::~CStatusWindow() {
    // Dialogs still open go first, while what their pages store into is here.
    for (QDialog* dialog : findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) delete dialog;
    if (stopper_.joinable()) stopper_.join();
    // A run still going on is stopped and its partial index thrown away;
    // its thread ends before the agents go.
    if (run_) run_->SetUseResult(0);
    run_.reset();
}

void CStatusWindow::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* help = new ContextHelp(this, texts_);

    auto* upperPart = new QWidget(this);
    auto* upper = new QGridLayout(upperPart);
    upper->setContentsMargins(0, 0, 0, 0);
    auto* existing = new QGroupBox(QStringLiteral("Existing Index"), upperPart);
    SetControlId(existing, IDC_EXISTING_GROUP);
    auto* existingGrid = new QGridLayout(existing);
    const std::uint32_t existingTopic = HELP_EXISTING_INDEX;
    builtField_ = FieldRow(existingGrid, 0, help, existingTopic, IDC_BUILT_LABEL, "Built:", IDC_BUILT);
    durationField_ = FieldRow(existingGrid, 1, help, existingTopic, IDC_DURATION_LABEL, "Time taken:", IDC_DURATION);
    wordsField_ = FieldRow(existingGrid, 2, help, existingTopic, IDC_WORDS_LABEL, "Words:", IDC_WORDS);
    itemsField_ = FieldRow(existingGrid, 3, help, existingTopic, IDC_ITEMS_LABEL, "Items:", IDC_ITEMS);
    help->Add(existing, HELP_EXISTING_INDEX);
    upper->addWidget(existing, 0, 0);

    auto* buttons = new QVBoxLayout;
    indexButton_ = Button(upperPart, IDC_INDEX_NOW, FromSystemText(texts_.get(IDS_INDEX_NOW)));
    QPushButton* configure = Button(upperPart, IDC_CONFIGURE, QStringLiteral("&Configure..."));
    QPushButton* hide = Button(upperPart, IDC_HIDE, QStringLiteral("&Hide"));
    QPushButton* exit = Button(upperPart, IDC_EXIT, QStringLiteral("E&xit"));
    const struct {
        QPushButton* button;
        int command;
        std::uint32_t topic;
    } commands[] = {{indexButton_, ID_INDEX_NOW, HELP_INDEX_NOW},
                    {configure, ID_CONFIGURE, HELP_CONFIGURE},
                    {hide, ID_HIDE, HELP_HIDE},
                    {exit, ID_EXIT, HELP_EXIT}};
    for (const auto& command : commands) {
        buttons->addWidget(command.button);
        help->Add(command.button, command.topic);
        connect(command.button, &QPushButton::clicked, this, [this, id = command.command] { OnCommand(id); });
    }
    buttons->addStretch();
    upper->addLayout(buttons, 0, 1);

    auto* scheduledRow = new QHBoxLayout;
    scheduledRow->addWidget(Caption(upperPart, IDC_SCHEDULED_LABEL, "Scheduled Index:"));
    scheduledField_ = Value(upperPart, IDC_SCHEDULED);
    scheduledRow->addWidget(scheduledField_, 1);
    upper->addLayout(scheduledRow, 1, 0, 1, 2);
    layout->addWidget(upperPart);

    // The lower part, shown only during a run.
    lower_ = new QWidget(this);
    auto* lowerLayout = new QVBoxLayout(lower_);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    auto* separator = new QFrame(lower_);
    SetControlId(separator, IDC_SEPARATOR);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    lowerLayout->addWidget(separator);
    auto* fresh = new QGroupBox(QStringLiteral("New Index"), lower_);
    SetControlId(fresh, IDC_NEW_GROUP);
    auto* freshGrid = new QGridLayout(fresh);
    newStartField_ = FieldRow(freshGrid, 0, help, HELP_NEW_INDEX, IDC_NEW_START_LABEL, "Started:", IDC_NEW_START);
    newWordsField_ = FieldRow(freshGrid, 1, help, HELP_NEW_INDEX, IDC_NEW_WORDS_LABEL, "Words:", IDC_NEW_WORDS);
    newItemsField_ = FieldRow(freshGrid, 2, help, HELP_NEW_INDEX, IDC_NEW_ITEMS_LABEL, "Items:", IDC_NEW_ITEMS);
    help->Add(fresh, HELP_NEW_INDEX);
    animation_ = new QLabel(fresh);
    SetControlId(animation_, IDC_ANIMATION);
    animation_->setFixedSize(64, 64);
    freshGrid->addWidget(animation_, 0, 2, 3, 1, Qt::AlignCenter);
    currentItemField_ = new QLabel(fresh);
    SetControlId(currentItemField_, IDC_CURRENT_ITEM);
    currentItemField_->setFixedWidth(kItemWidth);
    freshGrid->addWidget(currentItemField_, 3, 0, 1, 3);
    help->Add(animation_, HELP_NEW_INDEX);
    help->Add(currentItemField_, HELP_NEW_INDEX);
    lowerLayout->addWidget(fresh);
    layout->addWidget(lower_);
    // Collapsing changes the height only.
    upperPart->setMinimumWidth(lower_->sizeHint().width());
}

void CStatusWindow::Collapse(bool collapsed) {
    // Collapsed, the window ends at the top of the separator; what is not
    // shown cannot be reached either.
    lower_->setVisible(!collapsed);
    lower_->setEnabled(!collapsed);
}

void CStatusWindow::ShowStatistics() {
    builtField_->setText(FromSystemText(FormatRunTime(statistics_.finish)));
    const bool known = !FormatRunTime(statistics_.finish).empty();
    durationField_->setText(known ? FromSystemText(FormatDuration(RunDuration(statistics_.start, statistics_.finish)))
                                  : QString());
    wordsField_->setText(FromSystemText(FormatCount(statistics_.words)));
    itemsField_->setText(FromSystemText(FormatCount(statistics_.objects)));
}

void CStatusWindow::ComputeNextRun(bool programStart) {
    nextRun_ = NextScheduledRun(schedule_, std::time(nullptr), programStart);
}

void CStatusWindow::ShowScheduledRun() {
    scheduledField_->setText(FromSystemText(ScheduledRunText(texts_, schedule_, nextRun_)));
}

TrayState CStatusWindow::CurrentTrayState() const {
    return TrayState{Running(), visible_, configOpen_ || aboutOpen_, stopping_};
}

void CStatusWindow::UpdateTray() {
    tray_->Update(Running(), FromSystemText(TrayTipText(texts_, statistics_.finish)));
}

void CStatusWindow::Start() {
    if (HidesWindow(switch_))
        QTimer::singleShot(kStartupHideMs, this, [this] {
            if (!exiting_) HideWindow();
        });
    if (StartsRun(switch_) || (switch_ == StartSwitch::none && !IdxIndexExists())) StartRun();
    scheduleTimer_.start();
}

void CStatusWindow::OnCommand(int id) {
    STATUS_LOG("status window: command %d", id);
    switch (id) {
        case ID_OPEN: ShowWindowFront(); break;
        case ID_HIDE: HideWindow(); break;
        case ID_EXIT: Exit(); break;
        case ID_INDEX_NOW:
        case ID_STOP_INDEXING:
            if (Running())
                StopRun();
            else
                StartRun();
            break;
        case ID_CONFIGURE: Configure(); break;
        case ID_ABOUT: About(); break;
        case ID_HELP: ShowHelp(texts_, HELP_CONTENTS); break;
    }
}

void CStatusWindow::ShowWindowFront() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
    visible_ = true;
    // A dialog open over the window comes to the front with it.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

void CStatusWindow::HideWindow() {
    // Without a notification area a hidden window could not be reached:
    // it goes to the task bar instead.
    if (tray_->Shown())
        hide();
    else
        showMinimized();
    visible_ = false;
}

void CStatusWindow::Exit() {
    if (schedule_.kind != SCHEDULE_NEVER &&
        plat::message_box(texts_.get(IDS_EXIT_QUESTION), texts_.get(IDS_APP_TITLE),
                          plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
        return;
    WindUp();
}

void CStatusWindow::WindUp() {
    exiting_ = true;
    if (!Running()) {
        EndProgram(failedUnasked_ ? 1 : 0);
        return;
    }
    // The run is ended first and its partial index thrown away; the
    // program ends when it has wound up.
    if (!stopping_) {
        stopping_ = true;
        run_->SetUseResult(0);
        RequestStop();
    }
}

void CStatusWindow::closeEvent(QCloseEvent* event) {
    if (exiting_) {
        event->accept();
        return;
    }
    event->ignore();
    HideWindow();
}

void CStatusWindow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const std::string text = FormatText(texts_.get(IDS_ABOUT_MENU), texts_.get(IDS_APP_TITLE));
    QAction* about = menu.addAction(FromSystemText(text));
    SetControlId(about, ID_ABOUT);
    about->setEnabled(!aboutOpen_);
    if (menu.exec(event->globalPos()) == about) About();
}

void CStatusWindow::StartRun() {
    if (Running() || exiting_) return;
    STATUS_LOG("status window: run starts");
    indexButton_->setText(FromSystemText(texts_.get(IDS_STOP_INDEXING)));
    runStart_ = std::time(nullptr);
    newStartField_->setText(FromSystemText(FormatDateTime(runStart_)));
    newWordsField_->clear();
    newItemsField_->clear();
    currentItemField_->setText(FromSystemText(texts_.get(IDS_SEARCHING)));
    movie_->start();
    Collapse(false);
    runFailed_ = false;
    run_ = std::make_unique<CIndex>(*this, agents_, wordFns_);
    ++runSerial_;
    progressTimer_.start();
    UpdateTray();
}

void CStatusWindow::ShowProgress() {
    if (!Running()) return;
    std::string item;
    std::uint32_t objects = 0;
    std::uint32_t words = 0;
    run_->GetProgress(&item, &objects, &words);
    newWordsField_->setText(FromSystemText(FormatCount(words)));
    newItemsField_->setText(FromSystemText(FormatCount(objects)));
    const QFontMetrics metrics(currentItemField_->font());
    const int width = currentItemField_->contentsRect().width();
    const std::string shown = ShortenMiddle(item, texts_.get(IDS_ELLIPSIS), [&](const std::string& text) {
        return metrics.horizontalAdvance(FromSystemText(text)) <= width;
    });
    currentItemField_->setText(FromSystemText(shown));
}

void CStatusWindow::StopRun() {
    userStopped_ = true;
    if (stopping_) return;
    stopping_ = true;
    const std::uint64_t asked = runSerial_;
    const StopChoice choice = AskStop(this, texts_);
    // The run may have ended, and another begun, while the user decided.
    if (!Running() || runSerial_ != asked) return;
    switch (choice) {
        case StopChoice::carryOn: stopping_ = false; return;
        case StopChoice::discard: run_->SetUseResult(0); break;
        case StopChoice::use: break;
    }
    RequestStop();
}

void CStatusWindow::RequestStop() {
    // The stop waits for the run thread, which may sit in a call to the
    // conversion worker for a while, or in a message box that needs this
    // thread; so the wait happens beside it, and the end of the run
    // arrives as usual.
    STATUS_LOG("status window: run asked to stop (use %d)", run_->GetUseResult());
    CIndex* run = run_.get();
    stopper_ = std::thread([run] { run->OnStop(); });
}

void CStatusWindow::OnIndexComplete(CIndex&) {
    QMetaObject::invokeMethod(this, &CStatusWindow::OnRunEnded, Qt::QueuedConnection);
}

void CStatusWindow::OnIndexFailure(std::uint32_t message) {
    // The run's own account of it goes to standard error when it has ended.
    restartAfterFailure_ = AskRestartAfterFailure(message, {});
    runFailed_ = true;
}

bool CStatusWindow::UserCanAnswer() const {
    return !EndsAfterRun(switch_) && QGuiApplication::platformName() != QLatin1String("offscreen");
}

bool CStatusWindow::AskRestartAfterFailure(std::uint32_t message, const std::string& why) {
    if (UserCanAnswer())
        return plat::message_box(TamberFailureText(message), texts_.get(IDS_APP_TITLE),
                                 plat::MB_YESNO | plat::MB_ICONSTOP) == plat::IDYES;
    // A cron job or a timer must see the failure, and a new indexer started
    // here would meet the same disk and fail again, for ever.
    failedUnasked_ = true;
    if (!why.empty()) std::fprintf(stderr, "ksd_tamber: %s\n", why.c_str());
    return false;
}

void CStatusWindow::OnRunEnded() {
    if (!Running()) return;
    Collapse(true);
    movie_->stop();
    movie_->jumpToFrame(0);
    indexButton_->setText(FromSystemText(texts_.get(IDS_INDEX_NOW)));
    ShowProgress();
    std::string item;
    std::uint32_t objects = 0;
    std::uint32_t words = 0;
    run_->GetProgress(&item, &objects, &words);
    const RunOutcome outcome = run_->GetOutcome();
    const std::string failure = run_->GetFailure();
    const std::string unreachable = run_->GetUnreachableSource();
    const std::time_t finish = std::time(nullptr);
    STATUS_LOG("status window: run ended (outcome %d, %u items, %u words)", static_cast<int>(outcome), objects, words);
    if (outcome == RunOutcome::used) {
        statistics_ = {RunTimeFromTime(runStart_), RunTimeFromTime(finish), words, objects};
        WriteRunStatistics(statistics_);
        ShowStatistics();
    }
    ComputeNextRun(false);
    ShowScheduledRun();

    progressTimer_.stop();
    if (stopper_.joinable()) stopper_.join();
    run_.reset();
    stopping_ = false;
    const bool userStopped = userStopped_;
    userStopped_ = false;
    UpdateTray();

    if (outcome == RunOutcome::failed && !UserCanAnswer())
        std::fprintf(stderr, "ksd_tamber: the index could not be built: %s. The index you search is unchanged.\n",
                     failure.c_str());
    if (runFailed_) {
        EndAfterFailure(restartAfterFailure_);
        return;
    }
    if (exiting_) {
        EndProgram(failedUnasked_ ? 1 : 0);
        return;
    }
    if (EndsAfterRun(switch_)) {
        EndProgram(outcome == RunOutcome::failed ? 1 : 0);
        return;
    }
    if (userStopped) return;
    if (outcome == RunOutcome::failed) {
        // Announcing a completed index here would report a failure as success.
        plat::message_box(unreachable.empty()
                              ? texts_.get(IDS_RUN_FAILED)
                              : FormatText(texts_.get(IDS_SOURCE_UNREACHABLE), plat::utf8_to_cp1252(unreachable)),
                          texts_.get(IDS_APP_TITLE), plat::MB_OK | plat::MB_ICONEXCLAMATION);
        return;
    }
    if (notification_.playSound) PlayCompletionSound();
    if (notification_.showDialog) {
        if (!completion_) completion_ = new CCompletionWindow(this, texts_.get(IDS_COMPLETED_TITLE));
        completion_->ShowRun(FormatDateTime(runStart_), FormatDateTime(finish),
                             FormatDuration(RunDuration(RunTimeFromTime(runStart_), RunTimeFromTime(finish))), words,
                             objects);
    }
}

void CStatusWindow::OnScheduleCheck() {
    if (!Running() && !exiting_ && !configOpen_ && !aboutOpen_ && nextRun_ && *nextRun_ < std::time(nullptr)) {
        STATUS_LOG("status window: scheduled run due");
        StartRun();
    }
    scheduleTimer_.start();
}

void CStatusWindow::Configure() {
    if (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) {
        CDebugDialog(this, agents_, debug_).exec();
        return;
    }
    if (configOpen_) return;
    configOpen_ = true;
    {
        CConfigDialog dialog(this, agents_, *this, texts_);
        dialog.exec();
    }
    configOpen_ = false;
}

void CStatusWindow::About() {
    if (aboutOpen_) return;
    aboutOpen_ = true;
    CAboutBox(this, texts_).exec();
    aboutOpen_ = false;
}

void CStatusWindow::SetSchedule(const SCHEDULE& schedule) {
    // Storing the same at-startup record again keeps the run it has pending.
    const bool pendingKept = schedule.kind == SCHEDULE_AT_STARTUP && schedule == schedule_;
    schedule_ = schedule;
    WriteSchedule(schedule_);
    if (!pendingKept) ComputeNextRun(false);
    ShowScheduledRun();
}

void CStatusWindow::SetNotification(const NOTIFICATION& notification) {
    notification_ = notification;
    WriteNotification(notification_);
}

void CStatusWindow::EndAfterFailure(bool restart) {
    restartAtEnd_ = restartAtEnd_ || restart;
    WindUp();
}

void CStatusWindow::EndProgram(int exitCode) {
    STATUS_LOG("status window: program ends (%d)", exitCode);
    exiting_ = true;
    scheduleTimer_.stop();
    if (restartAtEnd_) {
        // The title is given up first, or the new indexer would find this
        // one and end at once.
        relay_.reset();
        plat::spawn_program("ksd_tamber", {});
    }
    close();
    emit programEnded(exitCode);
}
