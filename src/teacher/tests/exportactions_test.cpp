// The teacher's menu "Export" on the tests a class page shows.
#include "cp1251.h"
#include "exportactions.h"
#include "resultssummary.h"
#include "teacherwindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace tavelin::teacher {

namespace {

// Builds one log record with the fixed ten questions of band 8-9, so that the tests vary just
// name, class, score and date. The text goes in as Windows-1251; the conversion's result is
// dereferenced unchecked, so name and class must hold only characters that code page has.
ResultRecord Record(const char *name, const char *typedClass, std::int32_t score,
                    const char *date = "15.12.2026")
{
    ResultRecord record;
    record.Date = date;
    record.Time = "10:00:00";
    record.Name = *Utf8ToCp1251(name);
    record.ClassBand = "8-9"; // 10 questions: 19 at best
    record.ThirdField = *Utf8ToCp1251(typedClass);
    record.QuestionCount = 10;
    record.Score = score;
    return record;
}

// Newest first, as the class page shows them: Ёлкин's 17 is his latest test, and his class is
// shown as the log first has it.
ShownRecords Shown()
{
    ShownRecords shown;
    // The two tests of Ёлкин are typed "7 А" and "7а" on purpose: they must fall into one class
    // and one pupil. His register row then takes score 17 and date 16.12.2026 from the first
    // record, the class spelling from the last, and counts 2 tests.
    shown.records = {Record("Ёлкин Пётр", "7 А", 17, "16.12.2026"), Record("Жуков Иван", "8б", 12),
                     Record("Абрамов Юрий", "7а", 9), Record("Ёлкин Пётр", "7а", 4)};
    shown.dates = QStringLiteral("15.12.2026 - 16.12.2026");
    return shown;
}

// The key an export takes to pick one class. The tests pass other spellings than some records
// have: "7а" must also find "7 А", and "8Б" must find "8б".
std::string Key(const char *typedClass)
{
    return tools::ClassKey(*Utf8ToCp1251(typedClass));
}

// Gives an empty text when the file cannot be opened, so a caller should look for something that
// must be there before it checks what must be absent.
QString Read(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
}

} // namespace

class ExportActionsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row, so every export starts in an empty folder
    // with fresh settings. The window is built on the settings and the actions on the window,
    // which fixes this order.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings =
            std::make_unique<QSettings>(m_dir->filePath("settings.ini"), QSettings::IniFormat);
        m_window = std::make_unique<TeacherWindow>(*m_settings);
        m_exports = std::make_unique<ExportActions>(*m_window);
    }
    void cleanup()
    {
        // Taken down in the reverse order of init(): the actions refer to the window and the
        // window to the settings, and QSettings may still write its file when it is destroyed, so
        // the folder goes last.
        m_exports.reset();
        m_window.reset();
        m_settings.reset();
        m_dir.reset();
    }

    void actionsOnlyWhileTestsAreShown()
    {
        QCOMPARE(m_exports->actions().size(), std::size_t{5});
        QVERIFY(m_window->menuBar()->actions().contains(m_exports->menu()->menuAction()));
        // Counts the enabled actions, so that one comparison with 0 or 5 also catches a menu
        // switched only in part.
        auto enabled = [this] {
            int count = 0;
            for (QAction *action : m_exports->actions())
                count += action->isEnabled();
            return count;
        };
        QCOMPARE(enabled(), 0);
        m_window->SetShown(Shown());
        QCOMPARE(enabled(), 5);
        // Back to no tests: the actions must be disabled again after having been enabled, not just
        // start out that way.
        m_window->SetShown({});
        QCOMPARE(enabled(), 0);
    }

    // The share is the score against the best possible one, in whole percent: 17 of 19 is 89.47,
    // shown as 89; 12 of 19 is 63.16, shown as 63; 9 of 19 is 47.37, shown as 47.
    void pdfHoldsTheRegister_data()
    {
        QTest::addColumn<bool>("oneClass");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("absent");
        // Whitespace between the cells, and between the lines, as one blank: class, name, date,
        // score, best, share, mark, tests.
        QTest::newRow("all classes") << false
                                     << QStringList{"7а Абрамов Юрий 15.12.2026 9 19 47 2 1",
                                                    "7а Ёлкин Пётр 16.12.2026 17 19 89 5 2",
                                                    "8б Жуков Иван 15.12.2026 12 19 63 3 1"}
                                     << QStringList{};
        QTest::newRow("one class") << true
                                   << QStringList{"7а Абрамов Юрий 15.12.2026 9 19 47 2 1",
                                                  "7а Ёлкин Пётр 16.12.2026 17 19 89 5 2"}
                                   << QStringList{"Жуков"};
    }
    void pdfHoldsTheRegister()
    {
        QFETCH(bool, oneClass);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, absent);
        const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
        // Without the tool the PDF's text cannot be read back, so the row is skipped rather than
        // failed.
        if (pdftotext.isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        m_window->SetShown(Shown());
        const QString pdf = m_dir->filePath("register.pdf");
        // No key means every class; a key limits the register to the class it stands for.
        const auto problem =
            m_exports->SavePdf(pdf, oneClass ? std::optional(Key("7а")) : std::nullopt);
        QVERIFY2(!problem, qPrintable(problem.value_or(QString())));
        // To be looked at: the PDF is left where $EXPORT_PDF names.
        if (const QString keep = qEnvironmentVariable("EXPORT_PDF"); !keep.isEmpty()) {
            // QFile::copy does not overwrite, so an earlier copy has to go first. Both data rows
            // use the same name, and the one-class PDF, which comes last, is the one that stays.
            QFile::remove(keep);
            QFile::copy(pdf, keep);
        }

        QProcess process;
        // The layout option keeps a table row's cells on one line, and "-" sends the text to
        // standard output.
        process.start(pdftotext, {"-layout", pdf, "-"});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        QString text = QString::fromUtf8(process.readAllStandardOutput());
        // Column padding and line breaks depend on the page layout; with each run of whitespace
        // made one blank, a row can be compared as plain text.
        text.replace(QRegularExpression("\\s+"), " ");
        // Checks both ways: the title names the class in a one-class register and must not do so
        // in one of all classes.
        QVERIFY2(text.contains("Test results: 7а") == oneClass, qPrintable(text));
        QVERIFY2(text.contains("15.12.2026 - 16.12.2026"), qPrintable(text));
        for (const QString &row : rows)
            QVERIFY2(text.contains(row), qPrintable(row + "\n---\n" + text));
        for (const QString &name : absent)
            QVERIFY2(!text.contains(name), qPrintable(text));
        // The register's rows in order: by class, then by surname.
        QVERIFY(text.indexOf(rows.first()) < text.indexOf(rows.last()));
    }

    void filesOfOneClass_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("CSV") << 0 << "register.csv";
        QTest::newRow("HTML") << 1 << "results.html";
    }
    void filesOfOneClass()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        m_window->SetShown(Shown());
        const QString file = m_dir->filePath(name);
        // Typed with a capital letter, while the record has "8б": the filter must compare keys,
        // not spellings.
        const auto only = std::optional(Key("8Б"));
        const auto problem = kind == 0 ? m_exports->SaveRegisterCsv(file, only)
                                       : m_exports->SaveHtmlReport(file, only);
        QVERIFY2(!problem, qPrintable(problem.value_or(QString())));
        const QString text = Read(file);
        // Checked first, since the two absences below would also hold for an empty or unreadable
        // file.
        QVERIFY2(text.contains(QStringLiteral("Жуков Иван")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("Ёлкин")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("Абрамов")), qPrintable(text));
    }

    // A file that cannot be written: the reason names it, and nothing is left in its place.
    void failedExportLeavesNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("CSV") << 0;
        QTest::newRow("Excel") << 1;
        QTest::newRow("HTML") << 2;
        QTest::newRow("PDF") << 3;
    }
    void failedExportLeavesNothing()
    {
        QFETCH(int, kind);
        m_window->SetShown(Shown());
        // Picks the export by the row's kind. The numbers are this test's own: 1 is Excel here,
        // but HTML in filesOfOneClass. The lambda's return type is deduced, so all four methods
        // must return the same type.
        auto save = [this, kind](const QString &file) {
            switch (kind) {
            case 0:
                return m_exports->SaveRegisterCsv(file, std::nullopt);
            case 1:
                return m_exports->SaveRegisterWorkbook(file, std::nullopt);
            case 2:
                return m_exports->SaveHtmlReport(file, std::nullopt);
            default:
                return m_exports->SavePdf(file, std::nullopt);
            }
        };
        // First failure: the parent folder does not exist. The export must report that and not
        // create the folder, which the listing at the end would show.
        const QString missing = m_dir->filePath("no-such-folder/export");
        const auto problem = save(missing);
        QVERIFY(problem);
        QVERIFY2(problem->contains(missing), qPrintable(*problem));
        QVERIFY(!QFile::exists(missing));

        // Second failure: the target's name is taken by a folder, which must survive the attempt.
        const QString folder = m_dir->filePath("a-folder");
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(save(folder));
        QVERIFY(QFileInfo(folder).isDir());
        // Lists the whole temporary folder, so that a partly written file under some other name
        // beside the target is noticed too. The settings file may or may not have been written by
        // now; removeAll accepts both.
        QStringList left = QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        left.removeAll("settings.ini");
        QCOMPARE(left, QStringList{"a-folder"});
    }

private:
    // Declared in the order init() fills them, so that even without cleanup() the actions would be
    // destroyed first and the folder last.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<TeacherWindow> m_window;
    std::unique_ptr<ExportActions> m_exports;
};

} // namespace tavelin::teacher

QTEST_MAIN(tavelin::teacher::ExportActionsTest)
#include "exportactions_test.moc"
