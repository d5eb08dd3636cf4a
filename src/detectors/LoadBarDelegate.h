#pragma once
#include <QStyledItemDelegate>

namespace lk {

// Paints the CPU and memory cells of the detector table as progress bars in the colour the
// model gives; other cells are painted as usual.
class LoadBarDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // A bar cell is wide enough for "100%" with room for the bar around it.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace lk
