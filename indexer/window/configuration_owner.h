// What the configuration dialog's pages read and replace in the status
// window: the schedule and the notification flags, and whether a run goes
// on (while it does, the agents it uses must stay as they are).
#pragma once

#include "tamber_values.h"

class CConfigurationOwner {
public:
    virtual ~CConfigurationOwner() = default;

    virtual const SCHEDULE& GetSchedule() const = 0;
    // Keeps and stores the record, computes the next run again and shows it.
    virtual void SetSchedule(const SCHEDULE& schedule) = 0;

    virtual NOTIFICATION GetNotification() const = 0;
    // Keeps and stores the flags.
    virtual void SetNotification(const NOTIFICATION& notification) = 0;

    virtual bool IndexingRuns() const = 0;
};
