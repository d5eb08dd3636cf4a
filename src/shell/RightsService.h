#pragma once
#include <QString>

namespace lk {

// The operator's rights, asked by their exact texts ("启动探测器", "关闭控制台", ...).
class RightsService {
public:
    virtual ~RightsService() = default;
    virtual bool HasRight(const QString& right) = 0;
    // The logged-in operator's name, written with the console's own log entries.
    virtual QString UserName() const { return {}; }
};

// Grants everything. Used until the operator accounts are loaded at start-up.
class GrantAllRights : public RightsService {
public:
    bool HasRight(const QString&) override { return true; }
};

// "没有" + right + "的权限".
QString RefusalText(const QString& right);

// True when the operator holds the right; otherwise shows the refusal (caption "信息") and
// returns false, and the caller does nothing more.
bool RequireRight(RightsService& rights, const QString& right);

} // namespace lk
