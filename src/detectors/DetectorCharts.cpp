/*
 * Builds the ten charts of the detector window with a black look and keeps a Book for each. In a
 * Book the addresses, series and newestMs vectors run in parallel, so an address's position is
 * also its series' position. A new point is stamped with now_. AfterAdd then slides the one-hour
 * time window so it ends five minutes past that series' newest point, trims the series to
 * kMaxPoints and, on non-percent charts, raises the value axis. Traffic reports feed eight charts
 * in kTrafficOrder, each reading the report column named in kLooks; within this class the CPU and
 * memory charts get points only through AddPoint.
 */
#include "detectors/DetectorCharts.h"

#include "messaging/Addresses.h"

#include <QChart>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QPen>
#include <QPointer>
#include <QValueAxis>
#include <cmath>
#include <iterator>
#include <limits>

namespace lk {

namespace {

struct ChartLook {
    const char* name;
    const char* title;
    bool percent;    // left axis fixed 0..100
    int trafficLine; // line of the traffic report, -1 for the load charts
};

// Indexed by the Chart enum, so the entries must stay in enum order; trafficLine is an index into
// TrafficReport::values.
constexpr ChartLook kLooks[DetectorCharts::kCharts] = {
    {"ChartCPU", "CPU占用率 %", true, -1},
    {"ChartMem", "内存占用率 %", true, -1},
    {"ChartPPS", "每秒报文个数 packets per sec", false, 8},
    {"ChartBytes", "每秒报文字节数 bytes per sec", false, 19},
    {"ChartTCP", "合计的TCP报文个数", false, 1},
    {"ChartUDP", "合计的UDP报文个数", false, 2},
    {"ChartICMP", "合计的ICMP报文个数", false, 3},
    {"ChartARP", "合计的ARP报文个数", false, 5},
    {"ChartIGMP", "合计的IGMP报文个数", false, 4},
    {"ChartIPv6", "合计的IPv6报文个数", false, 6},
};

// The order in which a traffic report feeds the charts.
constexpr DetectorCharts::Chart kTrafficOrder[] = {
    DetectorCharts::PPS,  DetectorCharts::Bytes, DetectorCharts::TCP,  DetectorCharts::UDP,
    DetectorCharts::ICMP, DetectorCharts::ARP,   DetectorCharts::IPv6, DetectorCharts::IGMP,
};

// Fifteen colours that stay apart from each other and bright enough on the black plot, each
// chosen the farthest (in RGB) from those before it.
constexpr QRgb kSeriesColours[DetectorCharts::kMaxSeries] = {
    0xff5050, 0x00ffff, 0x7fff00, 0x824cff, 0xffffff, 0x00cc3d, 0xff00e5, 0x70ccb0,
    0xcc8e00, 0xedff4c, 0xcc70b9, 0x008ecc, 0xffae8c, 0x4cff70, 0x4ca5ff,
};

// A round upper bound for the value axis: 1, 2, 2.5 or 5 times a power of ten, at least `value`.
qreal RoundUp(qreal value) {
    // Any value up to 1 gives 1, which also keeps log10 away from zero and negative input.
    if (value <= 1)
        return 1;
    // The power of ten at or below the value: 37 gives 10, and 105 gives 100.
    const qreal power = std::pow(10.0, std::floor(std::log10(value)));
    // The first step that reaches the value wins. For 37 the steps 10, 20 and 25 fall short, so
    // the result is 50; for 105 the result is 200.
    for (const qreal step : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (step * power >= value)
            return step * power;
    return 10 * power;
}

} // namespace

QColor DetectorCharts::SeriesColour(int index) {
    // Positions past fourteen wrap round to the start of the table.
    return QColor::fromRgb(kSeriesColours[size_t(index) % std::size(kSeriesColours)]);
}

qreal DetectorCharts::NiceAxisMax(qreal largest) {
    // Adds five per cent before rounding: a largest value of 95 becomes 99.75 and then 100, whose
    // fifths are 20, 40, 60 and 80.
    return RoundUp(largest * 1.05);
}

struct DetectorCharts::Book {
    // A chart view that shows the chart owns it from then on; until then the book does.
    QPointer<QChart> chart;
    // Once a chart has been placed in a scene, the scene owns it and the Book leaves it alone. The
    // QPointer also keeps an already deleted chart from being deleted a second time.
    ~Book() {
        if (chart && !chart->scene())
            delete chart.data();
    }
    QDateTimeAxis* bottom = nullptr;
    QValueAxis* left = nullptr;
    bool percent = false;
    std::vector<quint32> addresses;
    std::vector<QLineSeries*> series; // owned by the chart
    std::vector<qint64> newestMs;     // largest X of each series
    // The largest value ever added to a non-percent chart; it only grows, so the axis never
    // shrinks back.
    qreal largestY = 0;
};

DetectorCharts::DetectorCharts(std::function<QDateTime()> now) : now_(std::move(now)) {
    if (!now_)
        now_ = [] { return QDateTime::currentDateTime(); };
    for (int c = 0; c < kCharts; ++c) {
        auto book = std::make_unique<Book>();
        const ChartLook& look = kLooks[c];
        book->chart = new QChart;
        QChart& chart = *book->chart;
        chart.setObjectName(QString::fromLatin1(look.name));
        chart.setTitle(QString::fromUtf8(look.title));
        chart.setBackgroundBrush(Qt::black);
        chart.setTitleBrush(Qt::white);
        // The legend stands beside the plot, never over it.
        chart.legend()->setLabelColor(Qt::white);
        chart.legend()->setAlignment(Qt::AlignRight);
        chart.setMargins(QMargins(2, 0, 2, 0));
        chart.setBackgroundRoundness(0);
        chart.layout()->setContentsMargins(0, 0, 0, 0);
        chart.setAnimationOptions(QChart::NoAnimation);
        const QColor grid(0x40, 0x40, 0x40);
        book->bottom = new QDateTimeAxis;
        book->bottom->setFormat(QStringLiteral("HH:mm"));
        book->bottom->setTickCount(kTimeTicks);
        book->bottom->setLabelsColor(Qt::white);
        book->bottom->setGridLineColor(grid);
        book->left = new QValueAxis;
        book->left->setLabelsColor(Qt::white);
        book->left->setGridLineColor(grid);
        book->left->setLabelFormat(QStringLiteral("%.10g"));
        book->left->setTickCount(kValueTicks);
        // Percent charts start and stay at 0..100; the others start at 0..1 and grow in AfterAdd.
        book->left->setRange(0, look.percent ? 100 : 1);
        book->percent = look.percent;
        chart.addAxis(book->bottom, Qt::AlignBottom);
        chart.addAxis(book->left, Qt::AlignLeft);
        // Before the first point, the window ends five minutes after construction and spans the
        // hour before that end.
        const QDateTime end = now_().addSecs(kHeadroomSecs);
        book->bottom->setRange(end.addSecs(-kWindowSecs), end);
        books_[size_t(c)] = std::move(book);
    }
}

DetectorCharts::~DetectorCharts() = default;

QChart* DetectorCharts::ChartOf(Chart chart) const {
    return books_[size_t(chart)]->chart;
}

QDateTimeAxis* DetectorCharts::BottomAxis(Chart chart) const {
    return books_[size_t(chart)]->bottom;
}

QValueAxis* DetectorCharts::LeftAxis(Chart chart) const {
    return books_[size_t(chart)]->left;
}

const char* DetectorCharts::Name(Chart chart) {
    return kLooks[chart].name;
}

int DetectorCharts::SeriesIndex(Chart chart, quint32 addressNet) const {
    const std::vector<quint32>& list = books_[size_t(chart)]->addresses;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == addressNet)
            return int(i);
    return -1;
}

int DetectorCharts::SeriesCount(Chart chart) const {
    return int(books_[size_t(chart)]->series.size());
}

QLineSeries* DetectorCharts::Series(Chart chart, int index) const {
    const auto& list = books_[size_t(chart)]->series;
    return index >= 0 && size_t(index) < list.size() ? list[size_t(index)] : nullptr;
}

int DetectorCharts::EnsureSeries(Chart chart, quint32 addressNet) {
    const int found = SeriesIndex(chart, addressNet);
    if (found >= 0)
        return found;
    Book& book = *books_[size_t(chart)];
    // A chart that already holds fifteen series takes no more, and the address gets no series
    // there.
    if (book.series.size() >= size_t(kMaxSeries))
        return -1;
    auto* series = new QLineSeries;
    series->setName(DottedFromNet(addressNet));
    // The colour follows the series' position, so the n-th series of every chart has the same
    // colour whatever its address.
    QPen pen(SeriesColour(int(book.series.size())));
    pen.setWidthF(1.0);
    series->setPen(pen);
    // A series must be in the chart before its axes can be attached.
    book.chart->addSeries(series);
    series->attachAxis(book.bottom);
    series->attachAxis(book.left);
    book.addresses.push_back(addressNet);
    book.series.push_back(series);
    book.newestMs.push_back(std::numeric_limits<qint64>::min());
    return int(book.series.size()) - 1;
}

void DetectorCharts::AddPoint(Chart chart, quint32 addressNet, qreal value) {
    const int index = SeriesIndex(chart, addressNet);
    if (index < 0)
        return;
    Book& book = *books_[size_t(chart)];
    const QDateTime x = now_();
    QLineSeries* series = book.series[size_t(index)];
    series->append(qreal(x.toMSecsSinceEpoch()), value);
    qint64& newest = book.newestMs[size_t(index)];
    // Keeping the maximum stops a clock that goes backwards from sliding the window backwards.
    newest = std::max(newest, x.toMSecsSinceEpoch());
    AfterAdd(book, series, QDateTime::fromMSecsSinceEpoch(newest), value);
}

void DetectorCharts::AfterAdd(Book& book, QLineSeries* series, const QDateTime& newest, qreal y) {
    const QDateTime end = newest.addSecs(kHeadroomSecs);
    book.bottom->setRange(end.addSecs(-kWindowSecs), end);
    if (series->count() > kMaxPoints)
        series->removePoints(0, series->count() - kMaxPoints);
    // Percent charts never change range; other charts widen only when a value exceeds the largest
    // seen so far.
    if (!book.percent && y > book.largestY) {
        book.largestY = y;
        book.left->setRange(0, NiceAxisMax(y));
    }
}

void DetectorCharts::AddTrafficSample(const TrafficReport& report) {
    for (const Chart chart : kTrafficOrder) {
        // The first report from an address only creates its series, so its values appear from the
        // second report on. When a chart is full, EnsureSeries returns -1, and every later report
        // tries again and adds nothing.
        if (SeriesIndex(chart, report.address) < 0)
            EnsureSeries(chart, report.address);
        else
            AddPoint(chart, report.address,
                     qreal(report.values[size_t(kLooks[chart].trafficLine)]));
    }
}

} // namespace lk
