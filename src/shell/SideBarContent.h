#pragma once
#include <span>

namespace lk {

class SideBarWidget;

// What picking a side-bar item does.
struct SideBarEffect {
    enum Kind { DetectorPage, AlertGrouping, AddressBook };
    enum Tip { NoTip, CustomViewTip, IntranetViewTip };
    Kind kind;
    int value = 0; // the page or the grouping number
    Tip tip = NoTip;
};

struct SideBarItemDef {
    const char* caption;
    const char* hint;
    SideBarEffect effect;
    const char* icon; // the theme icon's name
};

struct SideBarSectionDef {
    const char* caption;
    bool keepsSelection;
    std::span<const SideBarItemDef> items;
};

std::span<const SideBarSectionDef> SideBarSections();

// The effect of an item; nullptr outside the table.
const SideBarEffect* SideBarEffectOf(int section, int item);

// Fills a side bar with the sections and items of the table.
void FillSideBar(SideBarWidget& bar);

} // namespace lk
