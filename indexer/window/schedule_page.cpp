/*
 * Builds the Schedule page. Six radio buttons choose the schedule kind, and each kind has its own
 * panel of fields in one shared grid cell, of which SelectKind shows only the current one. The
 * fields start with defaults, and the stored record then overwrites those of its own kind.
 * Validate checks the current kind's fields and refuses with a message box. Destroy builds a
 * SCHEDULE from the same fields and hands it to the owner when every field reads.
 */
#include "schedule_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "context_help.h"
#include "installed_files.h"
#include "platform/message_box.h"
#include "schedule_fields.h"
#include "system_text.h"
#include "tamber_controls.h"

namespace {

// An up-down control beside a number field: counts in base 10 within its
// range and writes the number into the field.
class SpinButtons : public QWidget {
public:
    // Two stacked auto-repeating arrow buttons step the value by one. The buddy field gets the
    // start value at once, so it never begins empty.
    SpinButtons(QWidget* parent, int id, QLineEdit* buddy, int low, int high, int start)
        : QWidget(parent), buddy_(buddy), low_(low), high_(high), position_(start) {
        SetControlId(this, id);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (const bool up : {true, false}) {
            auto* button = new QToolButton(this);
            button->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
            button->setAutoRepeat(true);
            button->setFixedSize(16, 11);
            button->setObjectName(up ? "up" : "down");
            layout->addWidget(button);
            connect(button, &QToolButton::clicked, this, [this, up] { Step(up ? 1 : -1); });
        }
        buddy_->setText(QString::number(start));
    }

private:
    void Step(int delta) {
        bool number = false;
        const int typed = buddy_->text().trimmed().toInt(&number, 10);
        // Typed text becomes the position only when it parses as a base-10 integer inside the
        // range; otherwise the last good position is stepped. Example: range 0 to 59, position 5,
        // text "70" gives 6 on the up arrow, and so does "abc".
        if (number && typed >= low_ && typed <= high_) position_ = typed;
        // Clamping means the up arrow at 59 keeps writing 59 rather than wrapping.
        position_ = std::clamp(position_ + delta, low_, high_);
        buddy_->setText(QString::number(position_));
    }

    QLineEdit* buddy_;
    int low_, high_, position_;
};

QLabel* Label(QWidget* parent, int id, const char* text, QWidget* buddy = nullptr) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    SetControlId(label, id);
    // With a buddy, the label's mnemonic moves the focus to that control.
    if (buddy) label->setBuddy(buddy);
    return label;
}

QLineEdit* Field(QWidget* parent, int id, int characters) {
    auto* field = new QLineEdit(parent);
    SetControlId(field, id);
    field->setMaxLength(20);
    // The width fits `characters` zero digits plus 16 pixels. The 20-character limit does not
    // depend on the width, so longer text scrolls.
    field->setFixedWidth(field->fontMetrics().horizontalAdvance(QLatin1Char('0')) * characters + 16);
    return field;
}

QString TimeText(int hour, int minute) { return FromSystemText(FormatTimeOfDay(hour, minute)); }

bool ReadTime(const QLineEdit* field, int* hour, int* minute) {
    return ParseTimeOfDay(ToSystemText(field->text()), hour, minute);
}

bool ReadNumber(const QLineEdit* field, int low, int high, int* value) {
    return ParseFieldNumber(ToSystemText(field->text()), low, high, value);
}

// Sunday comes first, in step with IDS_SUNDAY + day.
constexpr int kDayIds[7] = {IDC_SUNDAY, IDC_MONDAY, IDC_TUESDAY, IDC_WEDNESDAY, IDC_THURSDAY, IDC_FRIDAY, IDC_SATURDAY};

}  // namespace

CSchedulePage::CSchedulePage(QWidget* parent, CConfigurationOwner& owner, const TamberTexts& texts)
    : QWidget(parent), owner_(owner), texts_(texts), help_(new ContextHelp(this, texts)) {
    SetControlId(this, IDD_SCHEDULE_PAGE);
    auto* layout = new QHBoxLayout(this);
    auto* radios = new QVBoxLayout;
    static constexpr struct {
        int id;
        const char* text;
    } kRadios[6] = {{IDC_NEVER, "&Never"},   {IDC_AT_STARTUP, "A&t Startup"}, {IDC_HOURLY, "&Hourly"},
                    {IDC_DAILY, "&Daily"},   {IDC_WEEKLY, "&Weekly"},         {IDC_MONTHLY, "&Monthly"}};
    for (int kind = 0; kind < 6; ++kind) {
        radios_[kind] = new QRadioButton(QString::fromUtf8(kRadios[kind].text), this);
        SetControlId(radios_[kind], kRadios[kind].id);
        radios->addWidget(radios_[kind]);
        // The array index doubles as the schedule kind value, as SelectKind, the record switch and
        // radios_[kind] below all rely on. Help topics run consecutively from HELP_SCHEDULE_NEVER
        // in the same order.
        help_->Add(radios_[kind], HELP_SCHEDULE_NEVER + kind);
        connect(radios_[kind], &QRadioButton::clicked, this, [this, kind] { SelectKind(kind); });
    }
    radios->addStretch();
    layout->addLayout(radios);

    auto* controls = new QGridLayout;
    layout->addLayout(controls, 1);
    for (int kind = 0; kind < 6; ++kind) {
        kindControls_[kind] = new QWidget(this);
        // All six panels occupy cell 0,0 and overlay one another; SelectKind keeps one visible.
        controls->addWidget(kindControls_[kind], 0, 0, Qt::AlignTop | Qt::AlignLeft);
    }

    // At startup and hourly: minutes with an up-down control.
    const auto minutesRow = [this](int kind, int labelId, const char* label, int fieldId, int spinId, int start,
                                   int afterId, const char* after) {
        QWidget* box = kindControls_[kind];
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        QLineEdit* field = Field(box, fieldId, 2);
        row->addWidget(Label(box, labelId, label, field));
        row->addWidget(field);
        row->addWidget(new SpinButtons(box, spinId, field, 0, 59, start));
        row->addWidget(Label(box, afterId, after));
        row->addStretch();
        return field;
    };
    // The at-startup minutes default to 1 and the hourly minutes to 0, both within 0 to 59.
    startupMinutes_ = minutesRow(SCHEDULE_AT_STARTUP, IDC_STARTUP_LABEL, "&starting at", IDC_STARTUP_MINUTES,
                                 IDC_STARTUP_SPIN, 1, IDC_STARTUP_AFTER, "min&utes after startup.");
    hourMinutes_ = minutesRow(SCHEDULE_HOURLY, IDC_HOURLY_LABEL, "&starting at", IDC_HOURLY_MINUTES, IDC_HOURLY_SPIN,
                              0, IDC_HOURLY_AFTER, "min&utes after the hour.");

    // Daily, weekly, monthly: a time, then what the kind adds.
    const auto timeGrid = [this](int kind, int labelId, int fieldId) {
        QWidget* box = kindControls_[kind];
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(0, 0, 0, 0);
        QLineEdit* field = Field(box, fieldId, 9);
        field->setText(TimeText(0, 0));
        grid->addWidget(Label(box, labelId, "&at", field), 0, 0);
        grid->addWidget(field, 0, 1, Qt::AlignLeft);
        return std::pair{grid, field};
    };
    auto [daily, dailyTime] = timeGrid(SCHEDULE_DAILY, IDC_DAILY_LABEL, IDC_DAILY_TIME);
    dailyTime_ = dailyTime;
    auto* dayBoxes = new QGridLayout;
    for (int day = 0; day < 7; ++day) {
        days_[day] = new QCheckBox(FromSystemText(texts.get(IDS_SUNDAY + day)), kindControls_[SCHEDULE_DAILY]);
        SetControlId(days_[day], kDayIds[day]);
        days_[day]->setChecked(true);
        // Every day starts checked. The grid is four wide, so Sunday to Wednesday fill row 0 and
        // Thursday to Saturday fill row 1; day 5 lands at row 1, column 1.
        dayBoxes->addWidget(days_[day], day / 4, day % 4);
    }
    daily->addWidget(Label(kindControls_[SCHEDULE_DAILY], IDC_DAILY_ON, "&on ", days_[0]), 1, 0, Qt::AlignTop);
    daily->addLayout(dayBoxes, 1, 1);

    auto [weekly, weeklyTime] = timeGrid(SCHEDULE_WEEKLY, IDC_WEEKLY_LABEL, IDC_WEEKLY_TIME);
    weeklyTime_ = weeklyTime;
    weekday_ = new QComboBox(kindControls_[SCHEDULE_WEEKLY]);
    SetControlId(weekday_, IDC_WEEKDAY);
    // Combo index 0 is Sunday; the record stores the index plus one.
    for (int day = 0; day < 7; ++day) weekday_->addItem(FromSystemText(texts.get(IDS_SUNDAY + day)));
    weekday_->setCurrentIndex(0);
    weekly->addWidget(Label(kindControls_[SCHEDULE_WEEKLY], IDC_WEEKLY_EVERY, "&every", weekday_), 1, 0);
    weekly->addWidget(weekday_, 1, 1, Qt::AlignLeft);

    auto [monthly, monthlyTime] = timeGrid(SCHEDULE_MONTHLY, IDC_MONTHLY_LABEL, IDC_MONTHLY_TIME);
    monthlyTime_ = monthlyTime;
    QWidget* monthBox = kindControls_[SCHEDULE_MONTHLY];
    monthDay_ = Field(monthBox, IDC_MONTH_DAY, 2);
    auto* dayRow = new QHBoxLayout;
    dayRow->addWidget(monthDay_);
    // The spin stays within 1 to 31, whatever the month's length.
    dayRow->addWidget(new SpinButtons(monthBox, IDC_MONTH_DAY_SPIN, monthDay_, 1, 31, 1));
    dayRow->addWidget(Label(monthBox, IDC_MONTH_DAY_LABEL, "day of the month"));
    dayRow->addStretch();
    monthly->addWidget(Label(monthBox, IDC_MONTHLY_ON, "&on the ", monthDay_), 1, 0);
    monthly->addLayout(dayRow, 1, 1);

    // The stored record overwrites the starting values of its own kind.
    const SCHEDULE& record = owner_.GetSchedule();
    const auto number = [](int value) { return QString::number(value); };
    // Record layout by kind. At startup and hourly keep the minute in p[0]. Daily keeps day flags
    // in p[0..6], the hour in p[7] and the minute in p[8]. Weekly keeps the weekday (1 = Sunday)
    // in p[0], the hour in p[1] and the minute in p[2]. Monthly keeps the minute in p[0], the hour
    // in p[1] and the day in p[2].
    switch (record.kind) {
        case SCHEDULE_AT_STARTUP: startupMinutes_->setText(number(record.p[0])); break;
        case SCHEDULE_HOURLY: hourMinutes_->setText(number(record.p[0])); break;
        case SCHEDULE_DAILY:
            dailyTime_->setText(TimeText(record.p[7], record.p[8]));
            for (int day = 0; day < 7; ++day) days_[day]->setChecked(record.p[day] != 0);
            break;
        case SCHEDULE_WEEKLY:
            weeklyTime_->setText(TimeText(record.p[1], record.p[2]));
            weekday_->setCurrentIndex(record.p[0] - 1);
            break;
        case SCHEDULE_MONTHLY:
            monthlyTime_->setText(TimeText(record.p[1], record.p[0]));
            monthDay_->setText(number(record.p[2]));
            break;
    }
    // An unknown kind falls back to Never, with every field left at its default; kind 9, for
    // example, checks the Never radio.
    const int kind = record.kind >= SCHEDULE_NEVER && record.kind <= SCHEDULE_MONTHLY ? record.kind : SCHEDULE_NEVER;
    radios_[kind]->setChecked(true);
    // setChecked does not emit clicked, so the panel has to be shown here.
    SelectKind(kind);
}

void CSchedulePage::SelectKind(int kind) {
    kind_ = kind;
    for (QWidget* controls : kindControls_) controls->hide();
    kindControls_[kind]->show();
}

void CSchedulePage::Activate() { radios_[kind_]->setFocus(); }

// It always returns 0, so Validate can return it as the refusal; the bad field gets the focus with
// its text selected for retyping.
int CSchedulePage::Refuse(unsigned message, QLineEdit* field) {
    plat::message_box(texts_.get(message), texts_.get(IDS_APP_TITLE), plat::MB_OK | plat::MB_ICONEXCLAMATION);
    field->setFocus();
    field->selectAll();
    return 0;
}

// Only the current kind's fields are checked, so hidden panels may hold bad text without blocking.
// Never needs no field and reaches the final return 1.
int CSchedulePage::Validate() {
    int hour = 0, minute = 0, day = 0;
    switch (kind_) {
        case SCHEDULE_AT_STARTUP:
            return ReadNumber(startupMinutes_, 0, 59, &minute) ? 1 : Refuse(IDS_BAD_MINUTE, startupMinutes_);
        case SCHEDULE_HOURLY:
            return ReadNumber(hourMinutes_, 0, 59, &minute) ? 1 : Refuse(IDS_BAD_MINUTE, hourMinutes_);
        case SCHEDULE_DAILY: return ReadTime(dailyTime_, &hour, &minute) ? 1 : Refuse(IDS_BAD_TIME, dailyTime_);
        case SCHEDULE_WEEKLY: return ReadTime(weeklyTime_, &hour, &minute) ? 1 : Refuse(IDS_BAD_TIME, weeklyTime_);
        case SCHEDULE_MONTHLY:
            // The time is checked before the day, so when both are bad the time message comes
            // first.
            if (!ReadTime(monthlyTime_, &hour, &minute)) return Refuse(IDS_BAD_TIME, monthlyTime_);
            return ReadNumber(monthDay_, 1, 31, &day) ? 1 : Refuse(IDS_BAD_DAY, monthDay_);
    }
    return 1;
}

// Reads the fields as Validate does and returns nothing if any read fails. Example: weekly,
// Tuesday, a time read as hour 14 and minute 30 gives p[0]=3, p[1]=14, p[2]=30.
std::optional<SCHEDULE> CSchedulePage::BuildRecord() const {
    SCHEDULE record;
    record.kind = kind_;
    bool read = true;
    switch (kind_) {
        case SCHEDULE_AT_STARTUP: read = ReadNumber(startupMinutes_, 0, 59, &record.p[0]); break;
        case SCHEDULE_HOURLY: read = ReadNumber(hourMinutes_, 0, 59, &record.p[0]); break;
        case SCHEDULE_DAILY:
            for (int day = 0; day < 7; ++day) record.p[day] = days_[day]->isChecked() ? 1 : 0;
            read = ReadTime(dailyTime_, &record.p[7], &record.p[8]);
            break;
        case SCHEDULE_WEEKLY:
            record.p[0] = weekday_->currentIndex() + 1;
            read = ReadTime(weeklyTime_, &record.p[1], &record.p[2]);
            break;
        case SCHEDULE_MONTHLY:
            // A bad time stops the && before the day is read.
            read = ReadTime(monthlyTime_, &record.p[1], &record.p[0]) && ReadNumber(monthDay_, 1, 31, &record.p[2]);
            break;
    }
    if (!read) return std::nullopt;
    return record;
}

int CSchedulePage::Destroy() {
    // A page closed without being validated (its dialog went away) leaves
    // the stored schedule as it was rather than storing a half-read record.
    if (const std::optional<SCHEDULE> record = BuildRecord()) owner_.SetSchedule(*record);
    // The page deletes itself, so callers must not use it afterwards.
    delete this;
    return 0;
}
