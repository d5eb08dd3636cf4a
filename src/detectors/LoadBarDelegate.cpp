/*
 * Paints cells whose HasBarRole is set as bars: a background in the model's fixed bar colour, a
 * filled part as wide as the value's share of 100, and the value as centred text. Other cells use
 * the base delegate, and sizeHint widens only the bar cells.
 */
#include "detectors/LoadBarDelegate.h"

#include "detectors/DetectorTableModel.h"

#include <QPainter>
#include <algorithm>

namespace lk {

void LoadBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    if (!index.data(DetectorTableModel::HasBarRole).toBool()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const quint32 value = index.data(DetectorTableModel::BarValueRole).toUInt();
    const QColor colour = index.data(DetectorTableModel::BarColourRole).value<QColor>();
    const QRect frame = option.rect.adjusted(2, 2, -2, -2);
    painter->save();
    painter->fillRect(frame, QColor::fromRgba(DetectorTableModel::kBarBackground));
    // The fill is capped at 100 but the text keeps the true value. With a 96-pixel frame, 37 fills
    // 35 pixels (truncated) and 250 fills all 96 yet reads 250%.
    const int filled = int(qint64(frame.width()) * qint64(std::min<quint32>(value, 100)) / 100);
    painter->fillRect(QRect(frame.left(), frame.top(), filled, frame.height()), colour);
    painter->setPen(Qt::black);
    painter->drawText(frame, Qt::AlignCenter, QString::number(value) + QLatin1Char('%'));
    painter->restore();
}

QSize LoadBarDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (index.data(DetectorTableModel::HasBarRole).toBool())
        size.setWidth(std::max(size.width(),
                               option.fontMetrics.horizontalAdvance(QStringLiteral("100%")) * 3));
    return size;
}

} // namespace lk
