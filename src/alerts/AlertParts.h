#pragma once
#include "shell/ShellSeams.h"

#include <QString>
#include <memory>

namespace lk {

class EventFilterList;
class NameCache;
class AddressBook;

// The lists of the alert windows that outlive a run: the event filters (\log\eventfilter.xml),
// the machine names (\log\srvinfo.xml) and the address book (\log\opxinfo.xml), read at start
// and written back at exit. Lists not given are not read or written.
class AlertParts : public ConsoleParts {
public:
    AlertParts(QString appPath, std::shared_ptr<EventFilterList> filters,
               std::shared_ptr<NameCache> names = {}, std::shared_ptr<AddressBook> book = {});
    // The name cache, and with it the address book.
    void LoadNameCache() override;
    void LoadEventFilters() override;
    // Writes the address book back to its file.
    void ReleaseAddressBook() override;
    void SaveEventFilters() override;
    // A name cache file that cannot be written is reported.
    void SaveNameCache() override;
    QString FilterFile() const;
    QString NamesFile() const;
    QString BookFile() const;

private:
    QString appPath_;
    std::shared_ptr<EventFilterList> filters_;
    std::shared_ptr<NameCache> names_;
    std::shared_ptr<AddressBook> book_;
};

} // namespace lk
