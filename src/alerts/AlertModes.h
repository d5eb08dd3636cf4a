#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

namespace lk {

// The thirteen groupings of the alert window, in the order of their numbers in the side bar
// and the console's settings.
enum class AlertGrouping {
    Severity,
    Time,
    Source,
    Destination,
    Service,
    EventName,
    Detector,
    Technique,
    AttackClass,
    Popularity,
    Custom,
    Intranet,
    IntranetSource,
};
inline constexpr int kAlertGroupingCount = 13;

// The grouping of a side-bar number; nothing for numbers outside 0..12.
std::optional<AlertGrouping> AlertGroupingOf(int number);

// What a column of the alert tree shows. The first column is the node's own text (a group's
// name; nothing for an alert row).
enum class AlertColumn { Node, Time, Event, Source, Destination, Detector };

struct AlertColumnSpec {
    AlertColumn field;
    QString title;
};

// What a grouping looks like: its name in the caption, its columns, the column it hides, and
// its fixed group nodes (top first).
struct AlertGroupingShape {
    QString name;
    QList<AlertColumnSpec> columns;
    int hiddenColumn = -1;
    QStringList groups;
};

const AlertGroupingShape& ShapeOf(AlertGrouping grouping);

// The window caption for a grouping, and the suffix the lock appends.
QString CaptionOf(AlertGrouping grouping);
QString LockSuffix();

// The fixed group (index into ShapeOf(grouping).groups) of a classification in the groupings
// by severity, service, technique, attack class and popularity, and whether that group is cut
// before the row goes in. Technique groups: the last set bit wins; the groups of earlier set
// bits are cut too (`alsoCut`).
struct FixedGroupChoice {
    int group = 0;
    bool cut = false;
    QList<int> alsoCut;
};
FixedGroupChoice ChooseFixedGroup(AlertGrouping grouping, quint32 groups);

} // namespace lk
