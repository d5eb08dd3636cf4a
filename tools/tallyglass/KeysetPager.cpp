/*
 * Holds the first and last keys of the page shown and the flags for rows beyond it, and builds
 * keyset requests from them.
 */
#include "tallyglass/KeysetPager.h"

namespace tallyglass {

// Newest and Oldest carry no key; Older continues past the oldest key shown and Newer past the
// newest.
std::optional<PageRequest> KeysetPager::Request(PageMove move) const {
    PageRequest request;
    request.move = move;
    request.size = pageSize_;
    if (move == PageMove::Older) {
        if (!oldest_)
            return std::nullopt;
        request.key = *oldest_;
    } else if (move == PageMove::Newer) {
        if (!newest_)
            return std::nullopt;
        request.key = *newest_;
    }
    return request;
}

bool KeysetPager::Accept(PageMove move, const QList<AlertListRow>& rows, bool more) {
    const bool stepping = move == PageMove::Older || move == PageMove::Newer;
    // A step that found nothing clears that side's flag, so its button disables while the page
    // stays.
    if (stepping && rows.isEmpty()) {
        (move == PageMove::Older ? olderExists_ : newerExists_) = false;
        return false;
    }
    switch (move) {
    case PageMove::Newest:
        newerExists_ = false;
        olderExists_ = more;
        break;
    case PageMove::Oldest:
        olderExists_ = false;
        newerExists_ = more;
        break;
    case PageMove::Older:
        newerExists_ = true;
        olderExists_ = more;
        break;
    case PageMove::Newer:
        olderExists_ = true;
        newerExists_ = more;
        break;
    }
    // Newest or Oldest with no rows clears both keys, so CanOlder and CanNewer become false.
    if (rows.isEmpty()) {
        newest_.reset();
        oldest_.reset();
    } else {
        newest_ = rows.first().Key();
        oldest_ = rows.last().Key();
    }
    return true;
}

void KeysetPager::Reset() {
    newest_.reset();
    oldest_.reset();
    olderExists_ = newerExists_ = false;
}

} // namespace tallyglass
