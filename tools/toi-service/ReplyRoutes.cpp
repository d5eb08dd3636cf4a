#include "toi-service/ReplyRoutes.h"

namespace lk::tools {

void ReplyRoutes::Remember(quint64 detectorConnection, const Route& route) {
    auto& list = routes_[detectorConnection];
    if (list.size() >= kPerConnection)
        list.pop_front();
    list.push_back(route);
}

std::optional<ReplyRoutes::Route> ReplyRoutes::Take(quint64 detectorConnection, quint32 msgid) {
    auto it = routes_.find(detectorConnection);
    if (it == routes_.end())
        return std::nullopt;
    auto& list = it.value();
    // Newest first: a console's message numbers may wrap or repeat across consoles.
    for (auto r = list.rbegin(); r != list.rend(); ++r) {
        if (r->msgid != msgid)
            continue;
        const Route found = *r;
        if (found.directed)
            list.erase(std::next(r).base());
        return found;
    }
    return std::nullopt;
}

} // namespace lk::tools
