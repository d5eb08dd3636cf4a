// How the detector window's charts look: colours, value ticks, room for the plot, columns.
#include "detectors/DetectorCharts.h"
#include "DetectorTestSupport.h"

#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QLegend>
#include <QLineSeries>
#include <QStackedWidget>
#include <QTableView>
#include <QValueAxis>
#include <cmath>
#include <gtest/gtest.h>

using namespace lk;
using namespace lk::test;

namespace {

const auto* const kWidgetsApp = ::testing::AddGlobalTestEnvironment(new WidgetsAppEnvironment);

quint32 Address(int n) {
    return Net(QStringLiteral("10.10.0.%1").arg(n).toLatin1().constData());
}

// A tick has at most two significant digits (0.5, 20, 250000, 1.5e9).
bool IsRound(qreal tick) {
    if (tick == 0)
        return true;
    const qreal scaled = tick / std::pow(10.0, std::floor(std::log10(tick)) - 1);
    return std::abs(scaled - std::round(scaled)) < 1e-6;
}

} // namespace

// Fifteen series in one chart: fifteen colours that an eye tells apart, drawn with thin lines.
TEST(DetectorChartsLook, FifteenSeriesHaveDistinctColoursAndThinLines) {
    DetectorCharts charts;
    for (int n = 0; n < DetectorCharts::kMaxSeries; ++n)
        ASSERT_EQ(charts.EnsureSeries(DetectorCharts::PPS, Address(n + 1)), n);
    for (int i = 0; i < DetectorCharts::kMaxSeries; ++i) {
        const QPen pen = charts.Series(DetectorCharts::PPS, i)->pen();
        EXPECT_LE(pen.widthF(), 1.5) << i;
        for (int j = 0; j < i; ++j) {
            const QColor a = pen.color();
            const QColor b = charts.Series(DetectorCharts::PPS, j)->pen().color();
            const int distance = std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                                 std::abs(a.blue() - b.blue());
            EXPECT_GE(distance, 120) << "series " << i << " and " << j << " look alike";
        }
    }
}

// Whatever the largest value, the value axis ends a little above it and every tick is round.
TEST(DetectorChartsLook, ValueAxisTicksAreRound) {
    const qreal cases[] = {0.4, 7, 95, 100, 1234, 99999, 1578642.5, 2.3e9};
    for (const qreal largest : cases) {
        DetectorCharts charts;
        charts.EnsureSeries(DetectorCharts::Bytes, Address(1));
        charts.AddPoint(DetectorCharts::Bytes, Address(1), largest);
        const QValueAxis* axis = charts.LeftAxis(DetectorCharts::Bytes);
        EXPECT_GE(axis->max(), largest) << largest;
        EXPECT_LE(axis->max(), std::max<qreal>(1, largest * 2.5)) << largest;
        const int ticks = axis->tickCount();
        ASSERT_GE(ticks, 3);
        for (int i = 0; i < ticks; ++i) {
            const qreal tick = axis->min() + (axis->max() - axis->min()) * i / (ticks - 1);
            EXPECT_TRUE(IsRound(tick)) << "largest " << largest << " tick " << tick;
        }
    }
}

// In the detector window's default height a chart page has a plot of at least 250 pixels and
// the legend of fifteen detectors stays out of it; the table's columns fit their headers and
// the last one stretches to the window's edge.
TEST(DetectorWindowLook, ChartPlotHasRoomAndTheLegendKeepsOutOfIt) {
    RecordingConsole console;
    DetectorWindow window(console);
    for (int n = 0; n < DetectorCharts::kMaxSeries; ++n)
        window.OnStatus(Status(QStringLiteral("10.10.0.%1").arg(n + 1).toLatin1().constData(), 1,
                               quint32(n * 6), 50, 900));
    window.resize(1400, 320); // the detector window's share of a 1600x1000 screen, less its frame
    window.ShowPage(DetectorWindow::CpuPage);
    window.show();
    QCoreApplication::processEvents();
    auto* view = qobject_cast<QChartView*>(window.Pages()->currentWidget());
    ASSERT_NE(view, nullptr);
    const QChart* chart = view->chart();
    EXPECT_GE(chart->plotArea().height(), 250);
    EXPECT_FALSE(chart->plotArea().intersects(chart->legend()->geometry()));

    window.ShowPage(DetectorWindow::TablePage);
    window.FitColumns();
    QCoreApplication::processEvents();
    const QHeaderView* header = window.Grid()->horizontalHeader();
    const int last = header->count() - 1;
    const QFontMetrics metrics(window.Grid()->font());
    for (int column = 0; column < last; ++column) {
        int widest = header->sectionSizeHint(column);
        for (int row = 0; row < window.Model().rowCount(); ++row)
            widest = std::max(widest, metrics.horizontalAdvance(
                                          window.Model().index(row, column).data().toString()));
        EXPECT_GE(header->sectionSize(column), widest) << column;
    }
    EXPECT_EQ(header->sectionViewportPosition(last) + header->sectionSize(last),
              window.Grid()->viewport()->width());
}

// A report that makes a cell wider widens its column at the next turn of the event loop; one
// that makes it narrower leaves the column as it is.
TEST(DetectorWindowLook, ColumnsFollowChangedCellsAndOnlyWiden) {
    RecordingConsole console;
    DetectorWindow window(console);
    for (int n = 1; n <= 3; ++n) {
        const QByteArray address = QStringLiteral("10.10.0.%1").arg(n).toLatin1();
        window.OnStatus(Status(address.constData(), 1));
        window.OnInfo(Info(address.constData(), 1, 7, 0x0A000001));
    }
    window.resize(1400, 320);
    window.show();
    QCoreApplication::processEvents();
    const QHeaderView* header = window.Grid()->horizontalHeader();
    const int column = DetectorTableModel::ColRuleVersion;
    const int before = header->sectionSize(column);

    const QByteArray longVersion = "3.2.0417-" + QByteArray(40, '9');
    window.OnInfo(Info("10.10.0.2", 1, 7, 0x0A000001, longVersion.constData()));
    QCoreApplication::processEvents();
    const int text =
        window.Grid()->fontMetrics().horizontalAdvance(QString::fromLatin1(longVersion));
    EXPECT_GT(header->sectionSize(column), before);
    EXPECT_GE(header->sectionSize(column), text);

    const int widened = header->sectionSize(column);
    window.OnInfo(Info("10.10.0.2", 1, 7, 0x0A000001, "1.0"));
    QCoreApplication::processEvents();
    EXPECT_EQ(header->sectionSize(column), widened);
}
