// The configuration dialog's Schedule page (dialog 137): one radio button
// per schedule kind, each with its own controls, of which only the current
// kind's are shown. It reads the status window's schedule record when it
// opens and hands a new one back when it is destroyed.
#pragma once

#include <QWidget>

#include <array>
#include <optional>

#include "configuration_owner.h"
#include "schedule.h"
#include "tamber_texts.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class ContextHelp;

class CSchedulePage : public QWidget {
public:
    CSchedulePage(QWidget* parent, CConfigurationOwner& owner, const TamberTexts& texts);

    // Non-zero when the current kind's fields are acceptable; otherwise a
    // message box says what is wrong.
    int Validate();
    // Hands the record of the fields to the status window and destroys the
    // page. Returns 0.
    int Destroy();
    // The focus goes to the current kind's radio button.
    void Activate();

private:
    void SelectKind(int kind);
    // The record the fields describe; none when a field of the current kind
    // does not hold an acceptable value.
    std::optional<SCHEDULE> BuildRecord() const;
    int Refuse(unsigned message, QLineEdit* field);

    CConfigurationOwner& owner_;
    const TamberTexts& texts_;
    int kind_ = SCHEDULE_NEVER;
    std::array<QRadioButton*, 6> radios_{};
    std::array<QWidget*, 6> kindControls_{};
    QLineEdit* startupMinutes_ = nullptr;
    QLineEdit* hourMinutes_ = nullptr;
    QLineEdit* dailyTime_ = nullptr;
    QLineEdit* weeklyTime_ = nullptr;
    QLineEdit* monthlyTime_ = nullptr;
    QLineEdit* monthDay_ = nullptr;
    std::array<QCheckBox*, 7> days_{};
    QComboBox* weekday_ = nullptr;
    ContextHelp* help_ = nullptr;
};
