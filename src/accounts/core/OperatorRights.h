#pragma once
#include <array>

namespace lk {

// Every right the console asks for, by its exact text.
inline constexpr std::array<const char*, 7> kOperatorRights = {
    "启动控制台", "关闭控制台",   "启动日志分析", "启动探测器",
    "停止探测器", "启动规则编辑", "启动在线升级"};

// The group that holds every right, and the read-only group that holds none.
inline constexpr const char* kAdministratorGroup = "管理员";
inline constexpr const char* kReadOnlyGroup = "只读";

} // namespace lk
