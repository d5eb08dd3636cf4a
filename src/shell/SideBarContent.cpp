/*
 * Keeps the side bar's content in constant tables: six sections, each a span over an item array
 * whose entries carry a caption, a hover hint, an effect and a theme icon name. FillSideBar walks
 * the tables in order and adds each section and item to a SideBarWidget, so on an empty bar the
 * widget's section and item indices equal the table positions. SideBarEffectOf maps those same
 * index pairs back to an item's effect, so a pick the widget reports can be turned into a page, a
 * grouping or the address book. Editing a table therefore changes both what is shown and what a
 * pick does, with no second mapping to keep in step.
 */
#include "shell/SideBarContent.h"

#include "shell/IconTheme.h"
#include "shell/SideBarWidget.h"

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace lk {

namespace {

using F = SideBarEffect;

// Builds an effect that opens detector page n; page numbers do not follow table order, e.g. the
// system log item is Page(3) but listed second.
constexpr F Page(int n) {
    return {F::DetectorPage, n};
}
// Builds an effect that groups alerts by grouping n, with an optional tip to show first; grouping
// numbers likewise follow no table order.
constexpr F Group(int n, F::Tip tip = F::NoTip) {
    return {F::AlertGrouping, n, tip};
}

constexpr SideBarItemDef kDetectors[] = {
    {"探测器信息", "探测器的控制界面", Page(0), "network-server"},
    {"系统日志信息", "查看所有岚镜的运行时自身的日志信息，如启动，停止等重要事件", Page(3),
     "text-x-log"},
    {"CPU信息", "查看各探测器的CPU状态", Page(1), "cpu"},
    {"内存信息", "查看各探测器的内存状态", Page(2), "media-flash"},
};

constexpr SideBarItemDef kAlertsOne[] = {
    {"危险程度", "", Group(0), "security-low"},
    {"技术手段", "", Group(7), "tools"},
    {"攻击方式", "", Group(8), "crosshairs"},
    {"流行趋势", "", Group(9), "view-statistics"},
    {"服务", "", Group(4), "preferences-system-network"},
};

constexpr SideBarItemDef kAlertsTwo[] = {
    {"源", "", Group(2), "go-next"},
    {"目的", "", Group(3), "go-jump"},
    {"事件", "", Group(5), "view-list-text"},
    {"探测器", "", Group(6), "computer"},
    {"时间", "", Group(1), "clock"},
    {"自定义", "", Group(10, F::CustomViewTip), "view-filter"},
};

constexpr SideBarItemDef kIntranet[] = {
    {"内网事件", "", Group(11, F::IntranetViewTip), "network-wired"},
    {"内网攻击源", "", Group(12, F::IntranetViewTip), "security-medium"},
};

constexpr SideBarItemDef kTraffic[] = {
    {"每秒报文数", "", Page(4), "office-chart-line"},
    {"每秒字节数", "", Page(5), "office-chart-area"},
    {"TCP", "", Page(6), "office-chart-bar"},
    {"UDP", "", Page(7), "office-chart-line-stacked"},
    {"ICMP", "", Page(8), "office-chart-scatter"},
    {"ARP", "", Page(9), "office-chart-pie"},
    {"IGMP", "", Page(10), "office-chart-polar"},
    {"IPv6", "", Page(11), "office-chart-ring"},
};

// The only item built without a helper, so its effect keeps value 0 and NoTip.
constexpr SideBarItemDef kObjects[] = {
    {"对象编辑", "", {F::AddressBook}, "x-office-address-book"},
};

// This order fixes the section indices used by FillSideBar and SideBarEffectOf; only the last
// section drops its highlight after a pick.
constexpr SideBarSectionDef kSections[] = {
    {"探测器", true, kDetectors},     {"告警日志I", true, kAlertsOne},
    {"告警日志II", true, kAlertsTwo}, {"内网监控", true, kIntranet},
    {"网络流量", true, kTraffic},     {"对象管理", false, kObjects},
};

// The item's theme icon; without a theme a plain coloured tile with the item's first character,
// the section picking the colour.
QIcon ItemIcon(int section, const SideBarItemDef& item) {
    const QString caption = QString::fromUtf8(item.caption);
    const QIcon themed = IconTheme::Named(item.icon);
    if (!themed.isNull())
        return themed;
    // The palette is indexed by section modulo 6, so a seventh section would reuse the first
    // colour.
    static const QColor colours[] = {QColor(0x2f, 0x6f, 0xb3), QColor(0xc0, 0x50, 0x2a),
                                     QColor(0xb0, 0x7a, 0x10), QColor(0x3f, 0x8f, 0x4f),
                                     QColor(0x5a, 0x4f, 0xa8), QColor(0x55, 0x66, 0x77)};
    const int size = SideBarWidget::kItemSize;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colours[section % 6]);
    p.setPen(Qt::NoPen);
    // Inset by one pixel so the antialiased rounded edge is not cut off by the pixmap border.
    p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), 6, 6);
    QFont font = p.font();
    font.setPixelSize(15);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    // left(1) takes the first UTF-16 unit of the caption, e.g. "CPU信息" gives "C".
    p.drawText(pixmap.rect(), Qt::AlignCenter, caption.left(1));
    return QIcon(pixmap);
}

} // namespace

// The arrays convert to spans of their full length; they have static storage, so the span stays
// valid for the whole run.
std::span<const SideBarSectionDef> SideBarSections() {
    return kSections;
}

// Both indices are checked, so -1 for no item or any pair past a table's end yields nullptr
// instead of reading outside the arrays.
const SideBarEffect* SideBarEffectOf(int section, int item) {
    if (section < 0 || section >= int(std::size(kSections)))
        return nullptr;
    const auto items = kSections[section].items;
    if (item < 0 || item >= int(items.size()))
        return nullptr;
    return &items[item].effect;
}

// The bar should start empty: the index AddSection returns is what ItemIcon and AddItem get, and
// only on an empty bar does it equal the table position SideBarEffectOf expects.
void FillSideBar(SideBarWidget& bar) {
    for (const SideBarSectionDef& s : kSections) {
        const int section = bar.AddSection(QString::fromUtf8(s.caption), s.keepsSelection);
        for (const SideBarItemDef& item : s.items) {
            bar.AddItem(section, QString::fromUtf8(item.caption), QString::fromUtf8(item.hint),
                        ItemIcon(section, item));
        }
    }
}

} // namespace lk
