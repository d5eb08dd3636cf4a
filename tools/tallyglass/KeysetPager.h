#pragma once
#include "tallyglass/ArchiveReader.h"

#include <optional>

namespace tallyglass {

// Where the history stands: the keys of the page shown and whether rows lie beyond it on
// either side. It turns the operator's page moves into keyset requests, so any page costs
// the same however deep it lies.
class KeysetPager {
public:
    static constexpr int kPageSize = 200;

    explicit KeysetPager(int pageSize = kPageSize) : pageSize_(pageSize) {}

    // The request for a move; nothing for Older/Newer when no page is shown.
    std::optional<PageRequest> Request(PageMove move) const;
    // Takes what a request returned (rows newest first). A move to older or newer rows that
    // found none keeps the page shown and returns false; the rows are then not to be shown.
    bool Accept(PageMove move, const QList<AlertListRow>& rows, bool more);
    void Reset();

    bool CanOlder() const { return oldest_.has_value() && olderExists_; }
    bool CanNewer() const { return newest_.has_value() && newerExists_; }
    int PageSize() const { return pageSize_; }

private:
    int pageSize_;
    std::optional<PageKey> newest_;
    std::optional<PageKey> oldest_;
    bool olderExists_ = false;
    bool newerExists_ = false;
};

} // namespace tallyglass
