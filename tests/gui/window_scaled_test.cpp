// The real window on a 1280 x 1024 screen at scale 2 (640 x 512 for the window, smaller than
// the window itself): placed inside the screen, its form scrolling, nothing out of reach.
#include "window_test_support.h"

#include "gui/main_window.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace window_tests;

class WindowScaledTest : public QObject {
    Q_OBJECT

private slots:
    void placedInsideTheScreen();
};

void WindowScaledTest::placedInsideTheScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    QCOMPARE(screen->geometry(), QRect(0, 0, 640, 512));
    gui::MainWindow window(testOptions());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY2(screen->availableGeometry().contains(window.frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(window.frameGeometry().x())
                            .arg(window.frameGeometry().y())
                            .arg(window.frameGeometry().width())
                            .arg(window.frameGeometry().height())));
    // The whole form is reachable by scrolling: the last row of controls too.
    auto* scroll = window.findChild<QScrollArea*>();
    QVERIFY(scroll);
    QVERIFY(scroll->verticalScrollBar()->isVisible());
    QWidget* status = control(&window, QStringLiteral("Label1"));
    scroll->ensureWidgetVisible(status);
    const QRect shown(status->mapTo(&window, QPoint(0, 0)), status->size());
    QVERIFY(window.rect().contains(shown));
}

int main(int argc, char** argv)
{
    // A screen of 1280 x 1024 with window frames, at scale 2; set before Qt starts.
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    file.write(R"({"windowFrameMargins": true,
                  "screens": [{"name": "ecran", "x": 0, "y": 0, "width": 1280, "height": 1024,
                               "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    WindowScaledTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_scaled_test.moc"
