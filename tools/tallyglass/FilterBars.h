#pragma once
#include "tallyglass/FilterFields.h"

#include <QWidget>

class QComboBox;
class QDateTimeEdit;
class QLineEdit;

namespace tallyglass {

// A time range: quick choices and, for a custom range, its two ends.
class TimeRangeBox : public QWidget {
    Q_OBJECT
public:
    explicit TimeRangeBox(QWidget* parent = nullptr);

    QuickRange Range() const;
    QDateTime From() const;
    QDateTime To() const;
    void Set(QuickRange range, const QDateTime& from, const QDateTime& to);

private:
    void UpdateEnabled();

    QComboBox* choice_;
    QDateTimeEdit* from_;
    QDateTimeEdit* to_;
};

// The history's filter bar; "查询" (or Enter in a field) asks for the filter to be applied.
class AlertFilterBar : public QWidget {
    Q_OBJECT
public:
    explicit AlertFilterBar(QWidget* parent = nullptr);

    AlertFilterFields Fields() const;
    void SetFields(const AlertFilterFields& fields);

signals:
    void applyRequested();

private:
    TimeRangeBox* range_;
    QComboBox* severity_;
    QLineEdit* src_;
    QLineEdit* dst_;
    QLineEdit* port_;
    QLineEdit* detector_;
    QLineEdit* rule_;
    QComboBox* hidden_;
};

// The system log's filter bar.
class SysLogFilterBar : public QWidget {
    Q_OBJECT
public:
    explicit SysLogFilterBar(QWidget* parent = nullptr);

    SysLogFilterFields Fields() const;

signals:
    void applyRequested();

private:
    TimeRangeBox* range_;
    QComboBox* danger_;
    QLineEdit* text_;
};

} // namespace tallyglass
