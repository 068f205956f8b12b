#pragma once

#include "folderpage.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QBarSet;
class QChartView;

namespace tavelin::teacher {

struct ShownRecords;
class TeacherWindow;

// The figures of the tests the class page shows, as the chart draws them and the summary says
// them.
struct ShownFigures {
    // How many tests scored each mark: 2, 3, 4, 5.
    std::array<int, 4> marks{};
    // Tests whose best possible score is not known (a class band that is none, no questions),
    // which have no mark and no share.
    int withoutMark = 0;
    // The share of the best possible score per class band (6-7, 8-9, 10-11), in percent.
    struct Band {
        int tests = 0;
        double mean = 0;
        double lowest = 0;
        double highest = 0;
    };
    std::array<Band, 3> bands{};
};

ShownFigures FiguresOf(const ShownRecords &shown);

// The chart of the tests the class page shows: how many of each mark, and the share of the best
// possible score per class band (the mean, the lowest and the highest). Beside it the same
// figures in words, which a screen reader reads: a chart alone says nothing to it.
class ChartPage : public FolderPage {
    Q_OBJECT
public:
    // Follows what `window` shows on its class page; the window outlives the page.
    explicit ChartPage(const TeacherWindow &window, QWidget *parent = nullptr);

    void ShowFolder(const ClassFolder *folder, ClassLog *log) override;

    // The figures in words, as the page shows them.
    QString summaryText() const;
    // The bars of the marks (2 to 5), and the shares per class band: lowest, mean, highest.
    QBarSet *markBars() const { return m_markBars; }
    const std::array<QBarSet *, 3> &shareBars() const { return m_shareBars; }

private:
    void ShowRecords();

    const TeacherWindow &m_window;
    QLabel *m_summary = nullptr;
    QChartView *m_marksView = nullptr;
    QChartView *m_sharesView = nullptr;
    QBarSet *m_markBars = nullptr;
    std::array<QBarSet *, 3> m_shareBars{};
};

} // namespace tavelin::teacher
