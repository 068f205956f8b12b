/*
 * Turns the tests the class page shows into figures, then draws them as two bar charts and puts
 * the same figures in words beside them. The counting is kept apart from the widgets: FiguresOf
 * goes over the records once, and ShowRecords feeds its result to the label, the charts'
 * accessible descriptions and the bars, so they agree. The constructor builds the charts with
 * empty bar sets, and each change the window signals replaces the whole content. Marks are stored
 * at mark - 2 and class bands at level - 1, and the labels and bars follow the same order.
 */
#include "chartpage.h"

#include "classbands.h"
#include "marks.h"
#include "shownrecords.h"
#include "teacherwindow.h"
#include "translation.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace tavelin::teacher {

namespace {

using i18n::Format;
using i18n::Tr;
using i18n::Trn;

// A text of the catalogue, in the reader's language, for a widget.
QString Qs(const char *translated)
{
    return QString::fromUtf8(translated);
}

// Indexed like ShownFigures::bands, so level 1 is "6-7" and level 3 is "10-11". The axis
// categories and the summary both rely on this order.
constexpr std::array<const char *, 3> kBands = {"6-7", "8-9", "10-11"};

// A share in percent as the reader writes a number, to a tenth: 42 of 49 is 85.7 %, which must
// not read as the 86 % of a 5.
std::string PercentText(double percent)
{
    return QLocale().toString(percent, 'f', 1).toStdString();
}

// The view takes ownership of `chart`, and `parent` owns the view, so neither needs deleting by
// hand.
QChartView *NewChartView(QChart *chart, QWidget *parent)
{
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setAnimationOptions(QChart::NoAnimation);
    auto *view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(320, 240);
    return view;
}

} // namespace

// Each test counts either towards withoutMark or towards exactly one mark and one band. The marks
// therefore add up to the bands' tests, and with withoutMark to the number of records.
ShownFigures FiguresOf(const ShownRecords &shown)
{
    ShownFigures figures;
    std::array<double, 3> sums{};
    for (const ResultRecord record : shown.records) {
        const int level = ClassBands::LevelOf(record.ClassBand);
        const std::int64_t best = ClassBands::BestPossibleScore(level, record.QuestionCount);
        // This test guards everything below it: the division by `best` and the index level - 1 are
        // not checked again, so a record with a mark must have a best score above zero and a level
        // from 1 to 3.
        const std::optional<int> mark = tools::Mark(record.Score, best, shown.thresholds);
        if (!mark) {
            ++figures.withoutMark;
            continue;
        }
        ++figures.marks[static_cast<std::size_t>(*mark - 2)];
        const double share = 100.0 * static_cast<double>(record.Score) / static_cast<double>(best);
        ShownFigures::Band &band = figures.bands[static_cast<std::size_t>(level - 1)];
        // The first test of a band sets both ends. Compared with the initial 0 instead, the lowest
        // share would stay at 0 for shares above it.
        band.lowest = band.tests == 0 ? share : std::min(band.lowest, share);
        band.highest = band.tests == 0 ? share : std::max(band.highest, share);
        ++band.tests;
        sums[static_cast<std::size_t>(level - 1)] += share;
    }
    // The mean is that of the tests' shares, not of their pooled scores: shares of 50 % and 100 %
    // give 75 %, however many questions each test had. A band without tests keeps its zeros and is
    // not divided by.
    for (std::size_t b = 0; b < 3; ++b) {
        if (figures.bands[b].tests > 0)
            figures.bands[b].mean = sums[b] / figures.bands[b].tests;
    }
    return figures;
}

ChartPage::ChartPage(const TeacherWindow &window, QWidget *parent)
    : FolderPage(parent), m_window(window)
{
    auto *layout = new QHBoxLayout(this);
    auto *charts = new QVBoxLayout;
    layout->addLayout(charts, 3);

    auto *marks = new QChart;
    marks->setTitle(Qs(Tr("Marks")));
    m_markBars = new QBarSet(Qs(Tr("Tests")));
    auto *markSeries = new QBarSeries;
    markSeries->append(m_markBars);
    markSeries->setLabelsVisible(true);
    marks->addSeries(markSeries);
    auto *markAxis = new QBarCategoryAxis;
    markAxis->append({"2", "3", "4", "5"});
    markAxis->setTitleText(Qs(Tr("Mark")));
    // An axis and its series must both be in the chart before attachAxis can join them, hence the
    // order here and for the axes below.
    marks->addAxis(markAxis, Qt::AlignBottom);
    markSeries->attachAxis(markAxis);
    auto *countAxis = new QValueAxis;
    countAxis->setLabelFormat("%d");
    countAxis->setTitleText(Qs(Tr("Tests")));
    // The only vertical axis of this chart; ShowRecords finds it again as the first one and
    // rescales it.
    marks->addAxis(countAxis, Qt::AlignLeft);
    markSeries->attachAxis(countAxis);
    marks->legend()->hide();
    m_marksView = NewChartView(marks, this);
    m_marksView->setAccessibleName(Qs(Tr("Chart of the marks")));
    charts->addWidget(m_marksView);

    auto *shares = new QChart;
    shares->setTitle(Qs(Tr("Share of the best possible score per class band")));
    auto *shareSeries = new QBarSeries;
    // TRANSLATORS: the bars of each class band: its lowest share, its mean, its highest.
    const std::array<const char *, 3> names = {i18n::N_("Lowest"), i18n::N_("Mean"),
                                               i18n::N_("Highest")};
    // The order lowest, mean, highest is the one in which ShowRecords fills m_shareBars.
    for (std::size_t i = 0; i < 3; ++i) {
        m_shareBars[i] = new QBarSet(Qs(Tr(names[i])));
        shareSeries->append(m_shareBars[i]);
    }
    shares->addSeries(shareSeries);
    auto *bandAxis = new QBarCategoryAxis;
    for (const char *band : kBands)
        bandAxis->append(QString::fromUtf8(band));
    bandAxis->setTitleText(Qs(Tr("Class band")));
    shares->addAxis(bandAxis, Qt::AlignBottom);
    shareSeries->attachAxis(bandAxis);
    auto *percentAxis = new QValueAxis;
    percentAxis->setRange(0, 100);
    percentAxis->setLabelFormat("%d %%");
    shares->addAxis(percentAxis, Qt::AlignLeft);
    shareSeries->attachAxis(percentAxis);
    m_sharesView = NewChartView(shares, this);
    m_sharesView->setAccessibleName(Qs(Tr("Chart of the shares of the best possible score")));
    charts->addWidget(m_sharesView);

    m_summary = new QLabel(this);
    m_summary->setWordWrap(true);
    m_summary->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_summary->setTextFormat(Qt::PlainText);
    // Reachable from the keyboard, so that a screen reader reads it where the charts say nothing.
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Set after the interaction flags, because setting those changes the label's focus policy to
    // one that takes focus by click only.
    m_summary->setFocusPolicy(Qt::StrongFocus);
    m_summary->setAccessibleName(Qs(Tr("The charts' figures")));
    layout->addWidget(m_summary, 2);

    // `window` outlives the page, which it owns.
    connect(&window, &TeacherWindow::shownChanged, this, &ChartPage::ShowRecords);
    // Fills the page with what the window shows already, as the signal tells only of later
    // changes. It comes last because it uses the label, both views and the bar sets.
    ShowRecords();
}

void ChartPage::ShowFolder(const ClassFolder *, ClassLog *)
{
    // What to chart comes from the class page, through the window.
    ShowRecords();
}

QString ChartPage::summaryText() const
{
    return m_summary->text();
}

void ChartPage::ShowRecords()
{
    const ShownRecords &shown = m_window.shown();
    const ShownFigures figures = FiguresOf(shown);
    const auto tests = static_cast<unsigned long long>(shown.records.size());

    std::string text;
    if (shown.records.empty()) {
        text = Tr("No tests shown: choose the dates on the class page.");
    } else {
        text = shown.dates.isEmpty()
                   ? Trn("%n test shown.", "%n tests shown.", tests)
                   : Format(Trn("%n test shown, %1.", "%n tests shown, %1.", tests),
                            shown.dates.toStdString());
        text += "\n\n";
        text += Tr("Marks:");
        // Best mark first, though the array runs upwards: mark 5 is read from index 3, mark 2 from
        // index 0.
        for (int mark = 5; mark >= 2; --mark) {
            const int count = figures.marks[static_cast<std::size_t>(mark - 2)];
            // TRANSLATORS: %1 is a mark (2 to 5).
            text += "\n" + Format(Trn("%1: %n test", "%1: %n tests",
                                      static_cast<unsigned long long>(count)),
                                  mark);
        }
        if (figures.withoutMark > 0) {
            text += "\n" + Trn("%n test has no mark: its class band or question count is not "
                               "known.",
                               "%n tests have no mark: their class band or question count is not "
                               "known.",
                               static_cast<unsigned long long>(figures.withoutMark));
        }
        text += "\n\n";
        text += Tr("Share of the best possible score:");
        for (std::size_t b = 0; b < 3; ++b) {
            const ShownFigures::Band &band = figures.bands[b];
            if (band.tests == 0) {
                text += "\n" + Format(Tr("%1: no tests."), kBands[b]);
                continue;
            }
            // TRANSLATORS: %1 is a class band ("8-9"); %2, %3, %4 are percentages.
            text += "\n" + Format(Trn("%1: %n test, mean %2 %, lowest %3 %, highest %4 %.",
                                      "%1: %n tests, mean %2 %, lowest %3 %, highest %4 %.",
                                      static_cast<unsigned long long>(band.tests)),
                                  kBands[b], PercentText(band.mean), PercentText(band.lowest),
                                  PercentText(band.highest));
        }
    }
    m_summary->setText(QString::fromStdString(text));
    m_marksView->setAccessibleDescription(m_summary->text());
    m_sharesView->setAccessibleDescription(m_summary->text());

    // Emptied first, since append adds to the bars already there and the four categories need
    // exactly four values.
    m_markBars->remove(0, m_markBars->count());
    int most = 0;
    for (int count : figures.marks) {
        m_markBars->append(count);
        most = std::max(most, count);
    }
    // Whole tests on the axis: from 0 to the largest bar, at least to 1, a tick per test while
    // there are few, else ten ticks.
    auto *countAxis = qobject_cast<QValueAxis *>(m_marksView->chart()->axes(Qt::Vertical).value(0));
    if (countAxis) {
        // With 7 as the largest bar the axis ends at 7; with 23 it is rounded up to 30, so that
        // ten steps of 3 tests fall on whole numbers.
        int top = std::max(most, 1);
        if (top > 10)
            top = (top + 9) / 10 * 10; // ten ticks of whole tests
        countAxis->setRange(0, top);
        // The tick count includes the one at 0, hence the one more: 8 ticks for a top of 7, 11 for
        // a top of 30.
        countAxis->setTickCount(std::min(top, 10) + 1);
    }
    for (std::size_t i = 0; i < 3; ++i)
        m_shareBars[i]->remove(0, m_shareBars[i]->count());
    // A band without tests still adds its zeros; left out, the bars of the bands after it would
    // move under the wrong category.
    for (const ShownFigures::Band &band : figures.bands) {
        m_shareBars[0]->append(band.lowest);
        m_shareBars[1]->append(band.mean);
        m_shareBars[2]->append(band.highest);
    }
}

} // namespace tavelin::teacher
