#include "alerts/AlertParts.h"

#include "alerts/EventFilter.h"
#include "platform/AppFile.h"

namespace lk {

AlertParts::AlertParts(QString appPath, std::shared_ptr<EventFilterList> filters)
    : appPath_(std::move(appPath)), filters_(std::move(filters)) {}

QString AlertParts::FilterFile() const {
    return AppFile(appPath_, u"\\log\\eventfilter.xml");
}

void AlertParts::LoadEventFilters() {
    EventFilterFile::Load(FilterFile(), *filters_);
}

void AlertParts::SaveEventFilters() {
    EventFilterFile::Save(FilterFile(), *filters_);
}

} // namespace lk
