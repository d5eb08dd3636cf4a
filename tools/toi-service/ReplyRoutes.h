#pragma once
#include <QHash>
#include <deque>
#include <optional>

namespace lk::tools {

// Remembers, per detector connection, which console sent each request relayed to it, so that
// the reply (same msgid) goes back to that console. Bounded: the oldest requests are forgotten
// first.
class ReplyRoutes {
public:
    static constexpr size_t kPerConnection = 1024;

    struct Route {
        quint32 msgid;
        quint64 console;
        bool directed; // false for broadcasts: their answers go to every console
    };

    void Remember(quint64 detectorConnection, const Route& route);
    // The route of a reply with `msgid` on that connection, oldest request first (a connection
    // answers in order, so two consoles' equal msgids still pair up right). A directed route is
    // used up by its reply; only an information answer may match a broadcast route.
    std::optional<Route> Take(quint64 detectorConnection, quint32 msgid, bool infoAnswer);
    void Forget(quint64 detectorConnection) { routes_.remove(detectorConnection); }

private:
    QHash<quint64, std::deque<Route>> routes_;
};

} // namespace lk::tools
