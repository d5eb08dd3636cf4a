/*
 * Keeps a bounded queue of request routes for each detector connection and hands back the route a
 * reply belongs to.
 */
#include "toi-service/ReplyRoutes.h"

namespace lk::tools {

void ReplyRoutes::Remember(quint64 detectorConnection, const Route& route) {
    auto& list = routes_[detectorConnection];
    if (list.size() >= kPerConnection)
        list.pop_front();
    list.push_back(route);
}

std::optional<ReplyRoutes::Route> ReplyRoutes::Take(quint64 detectorConnection, quint32 msgid,
                                                    bool infoAnswer) {
    auto it = routes_.find(detectorConnection);
    if (it == routes_.end())
        return std::nullopt;
    auto& list = it.value();
    for (auto r = list.begin(); r != list.end(); ++r) {
        if (r->msgid != msgid || (!r->directed && !infoAnswer))
            continue;
        const Route found = *r;
        // A broadcast route stays in place, so later information answers with that msgid on the
        // same connection still match it, until eviction or Forget.
        if (found.directed)
            list.erase(r);
        return found;
    }
    return std::nullopt;
}

} // namespace lk::tools
