// The window's icon: the icon theme's where it has one, otherwise the pictures built in, which
// are those the menu entry installs.
#include "teachericon.h"

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using tavelin::teacher::TeacherIcon;

class TeacherIconTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // No theme on the search path knows the icon, whatever this computer has installed.
        QIcon::setThemeSearchPaths({m_noThemes.path()});
        QIcon::setFallbackSearchPaths({});
        QIcon::setThemeName(QStringLiteral("hicolor"));
    }

    void builtInPicturesAreTheInstalledOnes_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {16, 24, 32, 48, 64, 128})
            QTest::addRow("%dx%d", size, size) << size;
    }

    void builtInPicturesAreTheInstalledOnes()
    {
        QFETCH(int, size);
        const QIcon icon = TeacherIcon();
        QVERIFY(!icon.isNull());
        const QString file =
            QStringLiteral(TAVELIN_ICONS_DIR "/%1x%1/apps/tavelin-teacher.png").arg(size);
        const QImage installed(file);
        QVERIFY2(!installed.isNull(), qPrintable(file));
        const QImage shown = icon.pixmap(QSize(size, size), 1.0).toImage();
        // A pixmap keeps its colours premultiplied: compare in that form, where the half-covered
        // pixels of the averaged sizes round alike.
        QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 installed.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }

    void themeComesFirst()
    {
        QTemporaryDir themes;
        QVERIFY(QDir(themes.path()).mkpath(QStringLiteral("hicolor/32x32/apps")));
        QFile index(themes.filePath(QStringLiteral("hicolor/index.theme")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps\n\n"
                    "[32x32/apps]\nSize=32\nType=Fixed\n");
        index.close();
        QImage blue(32, 32, QImage::Format_ARGB32);
        blue.fill(QColor(Qt::blue));
        QVERIFY(
            blue.save(themes.filePath(QStringLiteral("hicolor/32x32/apps/tavelin-teacher.png"))));
        QIcon::setThemeSearchPaths({themes.path()});

        const QImage shown = TeacherIcon().pixmap(QSize(32, 32), 1.0).toImage();
        QCOMPARE(shown.pixelColor(16, 16), QColor(Qt::blue));
    }

private:
    QTemporaryDir m_noThemes;
};

QTEST_MAIN(TeacherIconTest)
#include "teachericon_test.moc"
