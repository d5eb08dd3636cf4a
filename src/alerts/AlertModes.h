#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace lk {

// The thirteen groupings of the alert window.
namespace AlertMode {
inline constexpr int Severity = 0;
inline constexpr int Time = 1;
inline constexpr int Source = 2;
inline constexpr int Destination = 3;
inline constexpr int Service = 4;
inline constexpr int EventName = 5;
inline constexpr int Detector = 6;
inline constexpr int Technique = 7;
inline constexpr int AttackClass = 8;
inline constexpr int Popularity = 9;
inline constexpr int Custom = 10;
inline constexpr int Intranet = 11;
inline constexpr int IntranetSource = 12;
inline constexpr int Count = 13;
inline constexpr int None = 256; // while a reset is in progress
} // namespace AlertMode

// What a grouping looks like: its name in the caption, its visible column titles, the visible
// column it hides, and its fixed group nodes (top first).
struct AlertModeShape {
    QString name;
    QStringList columns;
    int hiddenColumn = -1;
    QStringList groups;
};

const AlertModeShape& ShapeOfMode(int mode);

// The titles of the four hidden columns that follow the visible ones.
const QStringList& HiddenColumnTitles();

// The window caption for a mode, and the suffix the lock appends.
QString CaptionOfMode(int mode);
QString LockSuffix();

// The fixed group (index into ShapeOfMode(mode).groups) of a classification in modes 0, 4, 7,
// 8 and 9, and whether that group is cut before the row goes in. Technique groups: the last
// set bit wins; the groups of earlier set bits are cut too (`alsoCut`).
struct FixedGroupChoice {
    int group = 0;
    bool cut = false;
    QList<int> alsoCut;
};
FixedGroupChoice ChooseFixedGroup(int mode, quint32 groups);

} // namespace lk
