#pragma once
#include "messaging/Reports.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QChart;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

namespace lk {

// The ten time charts of the detector window and their series bookkeeping: per chart an
// ordered list of detector addresses and, parallel to it, at most 15 line series. Series are
// keyed by address only and never removed while the window exists.
class DetectorCharts {
public:
    enum Chart { Cpu, Memory, PPS, Bytes, TCP, UDP, ICMP, ARP, IGMP, IPv6, kCharts };
    static constexpr int kMaxSeries = 15;
    static constexpr int kMaxPoints = 700;
    static constexpr int kHeadroomSecs = 5 * 60;
    static constexpr int kWindowSecs = 60 * 60;
    // Labels on the time axis (every 10 minutes of the hour shown plus its two ends) and on the
    // value axis (fifths of the range, so a round maximum gives round ticks).
    static constexpr int kTimeTicks = 7;
    static constexpr int kValueTicks = 6;

    // The colour of the n-th series of a chart; the fifteen are all different.
    static QColor SeriesColour(int index);
    // The value axis's maximum for a largest value: a little above it and round (1, 2, 2.5 or 5
    // times a power of ten), so the axis' fifths are round numbers too.
    static qreal NiceAxisMax(qreal largest);

    // `now` gives the X value of new points (default: the current local date-time).
    explicit DetectorCharts(std::function<QDateTime()> now = {});
    ~DetectorCharts();
    DetectorCharts(const DetectorCharts&) = delete;
    DetectorCharts& operator=(const DetectorCharts&) = delete;

    QChart* ChartOf(Chart chart) const;
    QDateTimeAxis* BottomAxis(Chart chart) const;
    QValueAxis* LeftAxis(Chart chart) const;
    // The object name of a chart ("ChartCPU", ...).
    static const char* Name(Chart chart);

    // The position of the address in the chart's list, or -1.
    int SeriesIndex(Chart chart, quint32 addressNet) const;
    int SeriesCount(Chart chart) const;
    QLineSeries* Series(Chart chart, int index) const;
    // Creates the address's series unless it has one or the chart is full; its position or -1.
    int EnsureSeries(Chart chart, quint32 addressNet);
    // Adds (now, value) to the address's series, if it has one.
    void AddPoint(Chart chart, quint32 addressNet, qreal value);
    // One traffic report: creates missing series without a point, adds points to the others.
    void AddTrafficSample(const TrafficReport& report);

private:
    struct Book;
    void AfterAdd(Book& book, QLineSeries* series, const QDateTime& x, qreal y);

    std::function<QDateTime()> now_;
    std::array<std::unique_ptr<Book>, kCharts> books_;
};

} // namespace lk
