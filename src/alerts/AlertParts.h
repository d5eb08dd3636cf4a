#pragma once
#include "shell/ShellSeams.h"

#include <QString>
#include <memory>

namespace lk {

class EventFilterList;

// The lists of the alert windows that outlive a run: the event filters, read at start from
// \log\eventfilter.xml and written back at exit.
class AlertParts : public ConsoleParts {
public:
    AlertParts(QString appPath, std::shared_ptr<EventFilterList> filters);
    void LoadEventFilters() override;
    void SaveEventFilters() override;
    QString FilterFile() const;

private:
    QString appPath_;
    std::shared_ptr<EventFilterList> filters_;
};

} // namespace lk
