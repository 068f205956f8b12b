#include "exportactions.h"

#include "classfolder.h"
#include "cp1251.h"
#include "fileio.h"
#include "htmlreport.h"
#include "replacingfile.h"
#include "resultssummary.h"
#include "teacherwindow.h"
#include "toolerror.h"
#include "translation.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

#include <functional>

namespace tavelin::teacher {

namespace {

using i18n::Format;
using i18n::N_;
using i18n::Tr;

// A text of the catalogue (marked with N_ where it is not translated at once) for a widget.
QString Text(const char *english)
{
    return QString::fromUtf8(Tr(english));
}

std::string PathOf(const QString &file)
{
    return QFile::encodeName(file).toStdString();
}

// Writes a file with `write`, which is handed the path; why it could not be, in words.
std::optional<QString> Saved(const QString &file,
                             const std::function<void(const std::string &)> &write)
{
    try {
        write(PathOf(file));
        return std::nullopt;
    } catch (const tools::ToolError &error) {
        return QString::fromUtf8(error.what());
    } catch (const std::exception &error) {
        return QString::fromStdString(
            Format(Tr("%1: %2"), file.toStdString(), tools::DescribeError(error)));
    }
}

// Bytes already made, put in the file's place whole.
void WriteWhole(const std::string &path, const QByteArray &bytes)
{
    tools::ReplacingFile file(path);
    file.stream().write(bytes.constData(), bytes.size());
    file.Commit();
}

QString Html(const std::string &cp1251)
{
    return QString::fromStdString(tools::HtmlText(cp1251));
}

QString HtmlUtf8(const std::string &utf8)
{
    return QString::fromStdString(tools::HtmlTextUtf8(utf8));
}

} // namespace

ExportActions::ExportActions(TeacherWindow &window) : QObject(&window), m_window(window)
{
    m_menu = window.menuBar()->addMenu(Text(N_("&Export")));
    const std::pair<const char *, Kind> items[] = {
        {N_("Class register (&CSV)..."), Kind::RegisterCsv},
        {N_("Class register (&Excel)..."), Kind::RegisterWorkbook},
        {N_("&HTML report..."), Kind::HtmlReport},
        {N_("&Print..."), Kind::Print},
        {N_("Save as P&DF..."), Kind::Pdf},
    };
    for (const auto &[label, kind] : items) {
        if (kind == Kind::Print)
            m_menu->addSeparator();
        QAction *action = m_menu->addAction(Text(label));
        connect(action, &QAction::triggered, this, [this, kind = kind] { Run(kind); });
        m_actions.push_back(action);
    }
    m_actions[3]->setShortcut(QKeySequence::Print);
    connect(&window, &TeacherWindow::shownChanged, this, &ExportActions::UpdateEnabled);
    UpdateEnabled();
}

void ExportActions::UpdateEnabled()
{
    // Nothing to export until the class page shows tests.
    const bool any = !m_window.shown().records.empty();
    for (QAction *action : m_actions)
        action->setEnabled(any);
}

std::vector<ResultRecord> ExportActions::Records(const ClassChoice &only) const
{
    // The page shows the newest first; the register reads them in the log's order.
    const ShownList &shown = m_window.shown().records;
    std::vector<ResultRecord> records;
    records.reserve(shown.size());
    for (std::size_t i = shown.size(); i-- > 0;) {
        ResultRecord record = shown[i];
        if (!only || tools::ClassKey(record.ThirdField) == *only)
            records.push_back(std::move(record));
    }
    return records;
}

std::string ExportActions::Title(const ClassChoice &only) const
{
    std::string who;
    if (only) {
        for (const tools::RegisterClass &c : tools::RegisterClasses(Records({}))) {
            if (c.Key == *only)
                who = Cp1251ToUtf8(c.Shown);
        }
    } else if (const ClassFolder *folder = m_window.folder()) {
        who = folder->DisplayName();
    }
    const std::string dates = m_window.shown().dates.toStdString();
    if (who.empty())
        return dates.empty() ? Tr("Test results") : Format(Tr("Test results, %1"), dates);
    // TRANSLATORS: the title of an export: %1 the class or the class folder, %2 the dates.
    return dates.empty() ? Format(Tr("Test results: %1"), who)
                         : Format(Tr("Test results: %1, %2"), who, dates);
}

QString ExportActions::SuggestedFile(const ClassChoice &only, const QString &suffix) const
{
    QString name = QString::fromStdString(Title(only));
    // No folder separators or characters other systems refuse in a file's name.
    for (const QChar bad : QStringLiteral("/\\:*?\"<>|"))
        name.replace(bad, QLatin1Char('_'));
    const QString folder =
        m_window.folder() ? QString::fromStdString(m_window.folder()->folder) : QDir::homePath();
    return QDir(folder).filePath(name + suffix);
}

std::optional<QString> ExportActions::SaveRegisterCsv(const QString &file,
                                                      const ClassChoice &only) const
{
    const auto rows = tools::ClassRegister(Records(only), m_window.shown().thresholds);
    return Saved(file, [&rows](const std::string &path) {
        tools::ReplacingFile out(path);
        tools::WriteRegisterCsv(rows, out.stream());
        out.Commit();
    });
}

std::optional<QString> ExportActions::SaveRegisterWorkbook(const QString &file,
                                                           const ClassChoice &only) const
{
    const auto rows = tools::ClassRegister(Records(only), m_window.shown().thresholds);
    return Saved(file,
                 [&rows](const std::string &path) { tools::WriteRegisterWorkbook(rows, path); });
}

std::optional<QString> ExportActions::SaveHtmlReport(const QString &file,
                                                     const ClassChoice &only) const
{
    const std::string log = m_window.folder() ? m_window.folder()->ResultsLogPath() : "";
    tools::HtmlReport report({log}, Title(only));
    for (const ResultRecord &record : Records(only))
        report.Add(0, record);
    return Saved(file, [&report](const std::string &path) {
        tools::ReplacingFile out(path);
        report.Write(out.stream());
        out.Commit();
    });
}

void ExportActions::FillPage(QTextDocument &document, const ClassChoice &only) const
{
    const auto rows = tools::ClassRegister(Records(only), m_window.shown().thresholds);
    const tools::MarkThresholds &marks = m_window.shown().thresholds;
    QString html =
        QStringLiteral("<html><head><style>"
                       "h1 { font-size: 14pt; } p { font-size: 10pt; }"
                       "th { background-color: #e8e8e8; text-align: left; font-size: 10pt; }"
                       "td { font-size: 10pt; } td.n { text-align: right; }"
                       "</style></head><body>");
    html += QStringLiteral("<h1>%1</h1>").arg(HtmlUtf8(Title(only)));
    // TRANSLATORS: under the title of the printed register: the marks' thresholds in percent of
    // the best possible score.
    html += QStringLiteral("<p>%1</p>")
                .arg(HtmlUtf8(Format(Tr("Marks: 5 from %1 %, 4 from %2 %, 3 from %3 %."),
                                     std::to_string(marks.five), std::to_string(marks.four),
                                     std::to_string(marks.three))));
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
                           "width=\"100%\"><thead><tr>");
    // Shares of the page's width that keep a full name and a date on one line.
    const std::pair<const char *, int> columns[] = {
        {N_("Class"), 8},          {N_("Name"), 31},     {N_("Date"), 13}, {N_("Score"), 9},
        {N_("Best possible"), 12}, {N_("Share, %"), 12}, {N_("Mark"), 7},  {N_("Tests"), 8},
    };
    for (const auto &[heading, width] : columns)
        html += QStringLiteral("<th width=\"%1%\">%2</th>").arg(width).arg(HtmlUtf8(Tr(heading)));
    html += QStringLiteral("</tr></thead><tbody>");
    auto number = [](const auto &value) {
        return value ? QString::number(*value) : QString();
    };
    for (const tools::RegisterRow &row : rows) {
        const auto share = row.SharePercent();
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td class=\"n\">%4</td>"
                               "<td class=\"n\">%5</td><td class=\"n\">%6</td>"
                               "<td class=\"n\"><b>%7</b></td><td class=\"n\">%8</td></tr>")
                    .arg(Html(row.Class), Html(row.Name), Html(row.Date),
                         QString::number(row.Score), share ? QString::number(row.Best) : QString(),
                         number(share), number(row.Mark), QString::number(row.Tests));
    }
    html += QStringLiteral("</tbody></table>");
    html += QStringLiteral("<p>%1</p>")
                .arg(HtmlUtf8(Tr("A pupil who took the test more than once is shown with the "
                                 "latest test; \"Tests\" counts them all.")));
    html += QStringLiteral("</body></html>");
    document.setHtml(html);
}

void ExportActions::PrintPage(QPagedPaintDevice &device, const ClassChoice &only) const
{
    QTextDocument document;
    // Laid out with the device's own font metrics and page, so that what fits on the page as
    // laid out fits as printed.
    document.documentLayout()->setPaintDevice(&device);
    FillPage(document, only);
    document.setPageSize(device.pageLayout().paintRectPixels(device.logicalDpiX()).size());
    document.print(&device);
}

std::optional<QString> ExportActions::SavePdf(const QString &file, const ClassChoice &only) const
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        pdf.setTitle(QString::fromStdString(Title(only)));
        pdf.setCreator(QStringLiteral("tavelin-teacher"));
        PrintPage(pdf, only);
    }
    return Saved(file, [&bytes](const std::string &path) { WriteWhole(path, bytes); });
}

std::optional<ExportActions::ClassChoice> ExportActions::ChooseClass()
{
    const auto classes = tools::RegisterClasses(Records({}));
    if (classes.size() < 2)
        return ClassChoice{};
    QStringList items{Text(N_("All classes"))};
    for (const tools::RegisterClass &c : classes) {
        const std::string shown = Cp1251ToUtf8(c.Shown);
        items << (shown.empty() ? Text(N_("(no class typed)")) : QString::fromStdString(shown));
    }
    bool chosen = false;
    const QString item = QInputDialog::getItem(&m_window, Text(N_("Export")),
                                               Text(N_("Which class:")), items, 0, false, &chosen);
    if (!chosen)
        return std::nullopt;
    const auto index = items.indexOf(item);
    if (index <= 0)
        return ClassChoice{};
    return ClassChoice{classes[static_cast<std::size_t>(index - 1)].Key};
}

void ExportActions::Run(Kind kind)
{
    const auto only = ChooseClass();
    if (!only)
        return;
    if (kind == Kind::Print) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(QString::fromStdString(Title(*only)));
        QPrintDialog dialog(&printer, &m_window);
        if (dialog.exec() != QDialog::Accepted)
            return;
        PrintPage(printer, *only);
        if (printer.printerState() == QPrinter::Error)
            QMessageBox::warning(&m_window, Text(N_("Export")),
                                 Text(N_("The page could not be printed.")));
        return;
    }
    struct Target {
        const char *caption;
        const char *filter;
        QString suffix;
    };
    const Target target = [kind]() -> Target {
        switch (kind) {
        case Kind::RegisterCsv:
            return {N_("Save the class register as CSV"), N_("CSV (*.csv)"),
                    QStringLiteral(".csv")};
        case Kind::RegisterWorkbook:
            return {N_("Save the class register as an Excel workbook"), N_("Excel (*.xlsx)"),
                    QStringLiteral(".xlsx")};
        case Kind::HtmlReport:
            return {N_("Save the results page"), N_("HTML (*.html *.htm)"),
                    QStringLiteral(".html")};
        default:
            return {N_("Save as PDF"), N_("PDF (*.pdf)"), QStringLiteral(".pdf")};
        }
    }();
    QString file = QFileDialog::getSaveFileName(
        &m_window, Text(target.caption), SuggestedFile(*only, target.suffix), Text(target.filter));
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += target.suffix;
    std::optional<QString> problem;
    switch (kind) {
    case Kind::RegisterCsv:
        problem = SaveRegisterCsv(file, *only);
        break;
    case Kind::RegisterWorkbook:
        problem = SaveRegisterWorkbook(file, *only);
        break;
    case Kind::HtmlReport:
        problem = SaveHtmlReport(file, *only);
        break;
    default:
        problem = SavePdf(file, *only);
        break;
    }
    if (problem) {
        // TRANSLATORS: %1 is why the file could not be written, with the file's name.
        QMessageBox::warning(&m_window, Text(N_("Export")),
                             QString::fromStdString(
                                 Format(Tr("The export was not saved; no file was changed.\n\n%1"),
                                        problem->toStdString())));
    }
}

} // namespace tavelin::teacher
