// The real window on the screens people have, at their scale factors: placed inside the
// screen and, where its smallest size fits, whole: nothing cut off, nothing overlapping that
// does not overlap at the starting size, no scrolling, the photo list taking any room left.
// On a screen smaller still, everything is reachable by scrolling. The screen comes from
// VARNOOK_TEST_SCREEN ("1920x1080@2", physical pixels and scale) before Qt starts; ctest runs
// this once per screen.
#include "window_test_support.h"

#include "gui/folder_lists.h"
#include "gui/form_layout.h"
#include "gui/main_window.h"

#include "tests/support/jpeg_fixtures.h"

#include <QApplication>
#include <QFile>
#include <QListWidgetItem>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace window_tests;

namespace {

QString describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Pairs of visible controls of the form that overlap, by their names.
QSet<QString> overlaps(const QWidget* form)
{
    QList<QWidget*> shown;
    for (QWidget* child : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible() && !child->objectName().isEmpty())
            shown.push_back(child);
    }
    QSet<QString> pairs;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                pairs.insert(shown[i]->objectName() + QLatin1Char('/') + shown[j]->objectName());
        }
    }
    return pairs;
}

} // namespace

class WindowScaledTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void placedInsideTheScreen();
    void nothingCutOff();
    void thePhotoListTakesTheRoom();
    void photoNamesNeverRunOutOfSight();

private:
    QWidget* form() const { return window_->findChild<QWidget*>(QStringLiteral("form")); }
    bool fits() const
    {
        const QSize frame = window_->frameGeometry().size() - window_->size();
        const QSize room = window_->screen()->availableGeometry().size() - frame;
        return room.width() >= gui::FormLayout::smallestSize().width()
            && room.height() >= gui::FormLayout::smallestSize().height();
    }

    std::unique_ptr<gui::MainWindow> window_;
};

void WindowScaledTest::init()
{
    window_ = std::make_unique<gui::MainWindow>(testOptions());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void WindowScaledTest::cleanup()
{
    window_.reset();
}

void WindowScaledTest::placedInsideTheScreen()
{
    const QScreen* screen = window_->screen();
    QVERIFY2(screen->availableGeometry().contains(window_->frameGeometry()),
             qPrintable(describe(window_->frameGeometry())));
}

void WindowScaledTest::nothingCutOff()
{
    auto* scroll = window_->findChild<QScrollArea*>();
    QVERIFY(scroll);
    QWidget* viewport = scroll->viewport();
    // The screens the window is made for must take it whole.
    if (qEnvironmentVariableIsSet("VARNOOK_TEST_MUST_FIT"))
        QVERIFY(fits());
    if (!fits()) {
        // Too small a screen: the last row of controls is reached by scrolling.
        QVERIFY(scroll->verticalScrollBar()->isVisible() || scroll->horizontalScrollBar()->isVisible());
        QWidget* status = control(window_.get(), QStringLiteral("Label1"));
        scroll->ensureWidgetVisible(status);
        const QRect shown(status->mapTo(viewport, QPoint(0, 0)), status->size());
        QVERIFY(viewport->rect().contains(shown));
        return;
    }
    QVERIFY(!scroll->verticalScrollBar()->isVisible());
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    QStringList outside;
    for (QWidget* widget : form()->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->objectName().isEmpty()
            || widget->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const QRect shown(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
        if (!viewport->rect().contains(shown))
            outside << widget->objectName() + QLatin1Char(' ') + describe(shown);
    }
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral(", "))));
    // Whatever the room, no overlap that the starting layout does not have itself.
    const QSet<QString> now = overlaps(form());
    gui::MainWindowOptions options = testOptions();
    gui::MainWindow reference(options);
    reference.resize(gui::FormLayout::startSize());
    reference.findChild<QWidget*>(QStringLiteral("form"))->resize(gui::FormLayout::startSize());
    reference.show();
    QVERIFY(QTest::qWaitForWindowExposed(&reference));
    const QSet<QString> start = overlaps(reference.findChild<QWidget*>(QStringLiteral("form")));
    const QSet<QString> added = now - start;
    QVERIFY2(added.isEmpty(), qPrintable(QStringList(added.begin(), added.end()).join(QStringLiteral(", "))));
}

// More room goes to the photo list, in both directions, and to the folder lists' height;
// the rest keeps its size.
void WindowScaledTest::thePhotoListTakesTheRoom()
{
    if (!fits())
        QSKIP("a screen too small to grow the window on");
    QWidget* photos = control(window_.get(), QStringLiteral("File1"));
    QWidget* folders = control(window_.get(), QStringLiteral("Dir1"));
    QWidget* format = control(window_.get(), QStringLiteral("Frame1"));
    QWidget* start = control(window_.get(), QStringLiteral("Command5"));
    const QRect photosBefore = photos->geometry();
    const QRect foldersBefore = folders->geometry();
    const QRect formatBefore = format->geometry();
    const QRect startBefore = start->geometry();
    const QSize smaller = window_->size() - QSize(40, 40);
    window_->resize(smaller);
    QTRY_COMPARE(photos->width(), photosBefore.width() - 40);
    QCOMPARE(photos->height(), photosBefore.height() - 40);
    QCOMPARE(folders->height(), foldersBefore.height() - 40);
    QCOMPARE(start->geometry(), startBefore.translated(0, -40));
    QCOMPARE(format->geometry(), formatBefore);
}

// Each name in the photo list is seen, or shortened with its whole text in the tooltip:
// never running out of the column, and never left without room beside its picture.
void WindowScaledTest::photoNamesNeverRunOutOfSight()
{
    QTemporaryDir folder;
    const QStringList names = {
        QStringLiteral("2023-07-14 Plage de la Baule, coucher de soleil sur l'océan.jpg"),
        QStringLiteral("DSC_0042.JPG"),
        QStringLiteral("Vacances2023-pique-nique-au-bord-de-la-Loire-avec-les-cousins.jpg"),
    };
    for (const QString& name : names)
        fixtures::writeFile(folder.filePath(name).toStdString(), fixtures::makeJpeg({.width = 32, .height = 24}));
    control<gui::FolderList>(window_.get(), QStringLiteral("Dir1"))->openFolder(folder.path());
    auto* list = control<gui::PhotoFileList>(window_.get(), QStringLiteral("File1"));
    QCOMPARE(list->count(), names.size());
    QTRY_VERIFY(gui::PhotoFileList::thumbnailShown(list->item(0)));
    QVERIFY(!list->horizontalScrollBar()->isVisible());
    const int room = list->viewport()->width();
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* entry = list->item(i);
        QCOMPARE(entry->toolTip(), entry->text());
        const QRect shown = list->visualItemRect(entry);
        QVERIFY2(shown.left() >= 0 && shown.right() < room,
                 qPrintable(QStringLiteral("%1 in %2 pixels").arg(describe(shown)).arg(room)));
    }
    // Beside the tick and the picture, room for a dozen letters at least.
    const int forText = room - list->iconSize().width() - 2 * list->fontMetrics().height();
    QVERIFY2(forText >= 12 * list->fontMetrics().averageCharWidth(), qPrintable(QString::number(forText)));
}

int main(int argc, char** argv)
{
    const QRegularExpressionMatch screen =
        QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)@(\\d+)$"))
            .match(qEnvironmentVariable("VARNOOK_TEST_SCREEN", QStringLiteral("1280x1024@2")));
    if (!screen.hasMatch())
        return 2;
    // A screen with window frames; set before Qt starts.
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    file.write(QStringLiteral(R"({"windowFrameMargins": true,
                  "screens": [{"name": "ecran", "x": 0, "y": 0, "width": %1, "height": %2,
                               "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(screen.captured(1), screen.captured(2))
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", screen.captured(3).toLatin1());
    QApplication app(argc, argv);
    WindowScaledTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_scaled_test.moc"
