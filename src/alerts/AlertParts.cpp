/*
 * Reads and writes the alert windows' lists that persist between runs, each file path being built
 * from the application path and a fixed install-relative name. Name cache and address book are
 * optional and skipped when null; the filter list is always dereferenced, so it must be given.
 */
#include "alerts/AlertParts.h"

#include "alerts/AddressBook.h"
#include "alerts/EventFilter.h"
#include "alerts/NameCache.h"
#include "messaging/MessageCatalog.h"
#include "platform/AppFile.h"
#include "platform/InstallPaths.h"
#include "platform/MessageBox.h"

namespace lk {

AlertParts::AlertParts(QString appPath, std::shared_ptr<EventFilterList> filters,
                       std::shared_ptr<NameCache> names, std::shared_ptr<AddressBook> book)
    : appPath_(std::move(appPath)), filters_(std::move(filters)), names_(std::move(names)),
      book_(std::move(book)) {}

QString AlertParts::FilterFile() const {
    return AppFile(appPath_, InstallPaths::kEventFilters);
}

QString AlertParts::NamesFile() const {
    return AppFile(appPath_, InstallPaths::kNameCache);
}

QString AlertParts::BookFile() const {
    return AppFile(appPath_, InstallPaths::kAddressBook);
}

void AlertParts::LoadNameCache() {
    if (names_)
        NameCacheFile::Load(NamesFile(), *names_);
    if (book_) {
        // The book gets its file only here, and ReleaseAddressBook writes only when that file is
        // set, so a book that was never loaded is never saved.
        book_->SetFile(BookFile());
        book_->Load();
    }
}

void AlertParts::LoadEventFilters() {
    EventFilterFile::Load(FilterFile(), *filters_);
}

void AlertParts::ReleaseAddressBook() {
    if (book_ && !book_->File().isEmpty())
        book_->Save();
}

void AlertParts::SaveEventFilters() {
    EventFilterFile::Save(FilterFile(), *filters_);
}

void AlertParts::SaveNameCache() {
    // Only a failed write of the name cache is reported; a missing cache skips both the write and
    // the message.
    if (names_ && !NameCacheFile::Save(NamesFile(), *names_))
        MessageBox::Current().Show(QString::fromUtf8(MessageCatalog::kCaption),
                                   QStringLiteral("open file error"), MessageBox::Icon::Exclamation,
                                   MessageBox::Ok);
}

} // namespace lk
