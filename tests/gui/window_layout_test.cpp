// Where every control sits in its window's client area, and that its caption fits there.
#include "window_test_support.h"

#include "gui/colour_chooser.h"
#include "gui/main_window.h"

#include "generator/album/album_format.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace window_tests;

namespace {

// One control's expected geometry, in the coordinates of the form it belongs to.
struct Place {
    // The control's object name, which is also the row name of the data-driven tests.
    const char* name;
    // Compared with a tolerance of one pixel on each value.
    int x, y, width, height;
};

// clang-format off
const Place kMainWindow[] = {
    {"Label5", 8, 8, 225, 17},      {"Drive2", 16, 32, 209, 21},     {"Dir2", 16, 64, 209, 162}, {"Command8", 16, 228, 209, 24},
    {"Label4", 248, 8, 193, 17},    {"Drive1", 256, 32, 209, 21},    {"Dir1", 256, 64, 209, 162}, {"Command9", 256, 228, 209, 24},
    {"File1", 714, 29, 232, 551},   {"Frame1", 480, 8, 217, 169},    {"Option1(0)", 504, 24, 185, 33},
    {"Option1(1)", 504, 48, 185, 25}, {"Option1(2)", 504, 72, 121, 17}, {"Option1(3)", 504, 88, 190, 25},
    {"Check7", 504, 112, 185, 32},
    {"Label12", 488, 144, 129, 25}, {"Text5", 632, 144, 41, 25},     {"Command5", 16, 264, 209, 33}, {"Command7", 16, 264, 209, 33},
    {"Command1", 256, 264, 97, 33}, {"Command4", 376, 264, 89, 33},  {"Label7", 512, 184, 137, 17},
    {"Text3", 520, 200, 137, 19},   {"Option2(0)", 520, 224, 17, 25}, {"Text4(0)", 544, 224, 25, 19},
    {"Option2(1)", 520, 248, 17, 25}, {"Text4(1)", 544, 248, 25, 19}, {"Option2(2)", 520, 272, 17, 25},
    {"Text4(2)", 544, 272, 25, 19}, {"Option2(3)", 520, 296, 17, 25}, {"Text4(3)", 544, 296, 25, 19},
    {"Option2(6)", 520, 320, 17, 25}, {"Text4(4)", 544, 320, 25, 19}, {"Option2(7)", 520, 344, 17, 25},
    {"Text4(5)", 544, 344, 25, 19}, {"Option2(8)", 520, 368, 17, 25}, {"Text4(6)", 544, 368, 25, 19},
    {"Option2(9)", 520, 392, 17, 25}, {"Text4(7)", 544, 392, 25, 19}, {"Option2(10)", 520, 416, 17, 25},
    {"Text4(8)", 544, 416, 25, 19}, {"Option2(4)", 520, 440, 153, 25}, {"Option2(5)", 520, 464, 105, 25},
    {"Picture1", 632, 464, 41, 33}, {"Shape1", 680, 232, 17, 184},   {"Shape2", 680, 232, 17, 1},
    {"Label11", 8, 304, 273, 17},   {"Check3", 16, 320, 337, 17},    {"Check4", 16, 336, 337, 17},
    {"Check5", 16, 360, 369, 17},   {"Label2", 24, 376, 89, 25},     {"Text1", 128, 384, 361, 19},
    {"Check6", 16, 408, 417, 17},   {"Label3", 24, 424, 97, 25},     {"Text2", 128, 424, 361, 19},
    {"Check1", 16, 456, 297, 17},   {"Check2", 16, 472, 329, 17},    {"Frame2", 360, 296, 137, 81},
    {"Option3(0)", 376, 312, 97, 25}, {"Option3(1)", 376, 328, 97, 25}, {"Option3(2)", 376, 352, 81, 17},
    {"Check8", 16, 488, 337, 16},
    {"Label9", 8, 504, 113, 17},    {"Label6", 128, 504, 545, 17},   {"Label10", 8, 536, 113, 17},
    {"Label8", 128, 536, 449, 17},  {"Label13", 714, 8, 232, 17},  {"Command6", 8, 558, 153, 27},
    {"Label1", 168, 560, 457, 25},
};
// clang-format on

// clang-format off
const Place kChooser[] = {
    {"Rouge", 8, 32, 49, 17},   {"HScrollr", 64, 24, 153, 25}, {"Label1", 24, 56, 33, 17},
    {"HScrollv", 64, 48, 153, 25}, {"Label2", 24, 80, 33, 17}, {"HScrollb", 64, 72, 153, 33},
    {"Text1", 64, 112, 153, 25}, {"fin", 64, 144, 153, 41},   {"Label3", 80, 272, 105, 25},
    {"Spinr", 224, 26, 57, 21},  {"Spinv", 224, 50, 57, 21},   {"Spinb", 224, 78, 57, 21},
    {"Label4", 224, 104, 57, 13}, {"Text2", 224, 118, 57, 21},
};
// clang-format on

// The room a caption's ink takes once wrapped at width: the widest line, and the depth
// down to the lowest drawn pixel of the last line.
QSize captionSize(const QWidget* widget, QString text, int width)
{
    // The ampersands that mark keyboard shortcuts are not drawn, so they are removed before
    // measuring.
    text.remove(QLatin1Char('&'));
    const QFont font = widget->font();
    // The widget's own font is used, so the measurement matches what the control draws.
    QTextLayout layout(text, font);
    QTextOption option;
    // Wraps at word boundaries, matching word-wrapped captions; single-line captions are given a
    // very large width by the caller instead.
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    qreal widest = 0;
    // Kept after the loop, because the depth comes from the last line; this assumes at least one
    // line was made.
    QTextLine last;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Each line is limited to the box width, so the layout breaks lines where the control
        // would.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        // Lines are stacked with no extra spacing, so y is the top of the next line.
        y += line.height();
        // The natural width counts only the text, not the line width that was set, so narrow lines
        // are not widened to the box.
        widest = std::max(widest, line.naturalTextWidth());
        last = line;
    }
    layout.endLayout();
    // Trimmed so that spaces at a break add no width to the ink measurement.
    const QString lastText = text.mid(last.textStart(), last.textLength()).trimmed();
    // tightBoundingRect is relative to the baseline, so its bottom is the descent of the lowest
    // drawn pixel.
    const QRect ink = QFontMetrics(font).tightBoundingRect(lastText);
    // The baseline of the last line plus any descending ink; ink that ends above the baseline adds
    // nothing.
    const qreal depth = last.y() + last.ascent() + std::max(0, ink.bottom() + 1);
    // Rounded up, so a fraction of a pixel counts as needing the whole pixel.
    return {int(std::ceil(widest)), int(std::ceil(depth))};
}

// Empty text means that the control has no caption to check.
struct Caption {
    QString text;
    QRect box;
    bool oneLine = false; // push buttons and frame titles do not wrap
};

// A control's caption and the box its text is drawn in.
Caption captionBox(const QWidget* widget)
{
    // A label's text is drawn inside its contents rectangle, which excludes its frame and margins.
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return {label->text(), label->contentsRect()};
    if (auto* frame = qobject_cast<const QGroupBox*>(widget))
        return {frame->title(), frame->rect().adjusted(4, 0, -4, 0), true};
    // Push buttons are tested before the more general QAbstractButton case, so they get the
    // style's push-button contents rectangle.
    if (auto* button = qobject_cast<const QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        // initFrom copies the button's state and geometry into the option; the style then gives
        // the area its text may use.
        return {button->text(), button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button), true};
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        // The text is set so the style can work out the contents area that lies beside the check
        // or radio indicator.
        option.text = button->text();
        // Any other abstract button is treated as a check box unless it is a radio button.
        const bool radio = button->inherits("QRadioButton");
        return {button->text(),
                button->style()->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents,
                                                &option, button)};
    }
    // Other controls give an empty caption, so captionsFit_data skips them.
    return {};
}

} // namespace

// All rows share one main window, with its colour chooser opened, made in initTestCase and kept
// until cleanupTestCase.
class WindowLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void places_data();
    void places();
    void captionsFit_data();
    void captionsFit();
    void formatButtonsFromTheFormatTable();

private:
    // Shared by every test row, so rows must not change its layout.
    std::unique_ptr<gui::MainWindow> window_;
};

void WindowLayoutTest::initTestCase()
{
    window_ = std::make_unique<gui::MainWindow>(testOptions());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // Clicking this background option opens the colour chooser, whose controls the rows marked
    // "chooser" look up.
    QTest::mouseClick(control(window_.get(), QStringLiteral("Option2(4)")), Qt::LeftButton);
    QVERIFY(window_->colourChooser());
}

void WindowLayoutTest::cleanupTestCase()
{
    window_.reset();
}

// One row for each control of either table; the flag selects the form in which to look the control
// up.
void WindowLayoutTest::places_data()
{
    QTest::addColumn<bool>("inChooser");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    for (const Place& p : kMainWindow)
        QTest::addRow("%s", p.name) << false << QString::fromLatin1(p.name) << QRect(p.x, p.y, p.width, p.height);
    for (const Place& p : kChooser) {
        QTest::addRow("chooser %s", p.name)
            << true << QString::fromLatin1(p.name) << QRect(p.x, p.y, p.width, p.height);
    }
}

void WindowLayoutTest::places()
{
    QFETCH(bool, inChooser);
    QFETCH(QString, name);
    QFETCH(QRect, place);

    // Chooser controls are measured against the chooser itself, and the other controls against the
    // main window.
    const QWidget* form = inChooser ? static_cast<QWidget*>(window_->colourChooser()) : window_.get();
    const QWidget* widget = control(form, name);
    QVERIFY2(widget, qPrintable(name));
    // mapTo gives the position in the form's coordinates, so controls nested inside frames are
    // compared with the table's form coordinates.
    const QRect actual(widget->mapTo(form, QPoint(0, 0)), widget->size());
    QVERIFY2(qAbs(actual.left() - place.left()) <= 1 && qAbs(actual.top() - place.top()) <= 1
                 && qAbs(actual.width() - place.width()) <= 1 && qAbs(actual.height() - place.height()) <= 1,
             qPrintable(QStringLiteral("%1 is at %2,%3 %4x%5")
                            .arg(name)
                            .arg(actual.x())
                            .arg(actual.y())
                            .arg(actual.width())
                            .arg(actual.height())));
}

void WindowLayoutTest::captionsFit_data()
{
    QTest::addColumn<bool>("inChooser");
    QTest::addColumn<QString>("name");
    // Controls without a caption get no row.
    for (const Place& p : kMainWindow) {
        if (!captionBox(control(window_.get(), QString::fromLatin1(p.name))).text.isEmpty())
            QTest::addRow("%s", p.name) << false << QString::fromLatin1(p.name);
    }
    // Label3 is skipped, since its place in kChooser lies below the chooser's client area.
    for (const Place& p : kChooser) {
        // Label3 lies below the client area on purpose.
        if (QByteArray(p.name) != "Label3"
            && !captionBox(control(window_->colourChooser(), QString::fromLatin1(p.name))).text.isEmpty())
            QTest::addRow("chooser %s", p.name) << true << QString::fromLatin1(p.name);
    }
}

// Nothing cut off: every caption, wrapped where its control wraps, fits the control's box.
void WindowLayoutTest::captionsFit()
{
    QFETCH(bool, inChooser);
    QFETCH(QString, name);

    const QWidget* form = inChooser ? static_cast<QWidget*>(window_->colourChooser()) : window_.get();
    const QWidget* widget = control(form, name);
    QVERIFY(widget);
    // Captions that wrap are measured at the box width; one-line captions at 100000 pixels, which
    // never wraps, so their full width is compared with the box.
    const auto [text, box, oneLine] = captionBox(widget);
    const QSize needed = captionSize(widget, text, oneLine ? 100000 : box.width());
    // Both the widest line and the depth of the lowest ink must fit the box; the failure message
    // gives the caption with both sizes.
    QVERIFY2(needed.width() <= box.width() && needed.height() <= box.height(),
             qPrintable(QStringLiteral("« %1 » needs %2x%3 in %4x%5")
                            .arg(text)
                            .arg(needed.width())
                            .arg(needed.height())
                            .arg(box.width())
                            .arg(box.height())));
}

// The format buttons are the format table's rows, whatever their order or number: labels
// from the table, the first four where the layout puts them, a fifth below the fourth with
// the frame grown round it and nothing of the column overlapping.
void WindowLayoutTest::formatButtonsFromTheFormatTable()
{
    using generator::AlbumFormat;
    using generator::PageFormat;
    using generator::PhotoOrder;
    // Only what the window reads of a format; no folders, pictures or run.
    const std::vector<AlbumFormat> formats = {
        {PageFormat::modern,
         "modern",
         "Moderne",
         PhotoOrder::date,
         "index.html",
         false,
         false,
         {},
         {},
         nullptr,
         nullptr,
         nullptr},
        {PageFormat::both,
         "both",
         "Les deux",
         PhotoOrder::name,
         "index.html",
         true,
         false,
         {},
         {},
         nullptr,
         nullptr,
         nullptr},
        {PageFormat::frames,
         "frames",
         "Avec cadres",
         PhotoOrder::name,
         "index.html",
         true,
         false,
         {},
         {},
         nullptr,
         nullptr,
         nullptr},
        {PageFormat::noFrames,
         "noframes",
         "Sans cadre",
         PhotoOrder::name,
         "page00.html",
         false,
         false,
         {},
         {},
         nullptr,
         nullptr,
         nullptr},
        {PageFormat::frames,
         "fifth",
         "Cinquième",
         PhotoOrder::name,
         "index.html",
         true,
         false,
         {},
         {},
         nullptr,
         nullptr,
         nullptr},
    };
    // Builds the control table from the five formats alone, without making a window.
    const std::vector<gui::ControlRow> rows = gui::mainWindowControls(formats);
    const auto rowNamed = [&rows](const QString& name) {
        const auto it = std::find_if(rows.begin(), rows.end(),
                                     [&name](const gui::ControlRow& row) { return name == QLatin1String(row.name); });
        return it == rows.end() ? nullptr : &*it;
    };
    // Returns the row's rectangle in form coordinates.
    const auto place = [](const gui::ControlRow* row) { return QRect(row->x, row->y, row->width, row->height); };
    // Each format gets a button named by its index, captioned with the format's label and placed
    // in Frame1.
    for (std::size_t i = 0; i < formats.size(); ++i) {
        const gui::ControlRow* button = rowNamed(gui::formatButtonObjectName(int(i)));
        QVERIFY(button);
        QCOMPARE(QString::fromUtf8(button->caption), QString::fromUtf8(formats[i].label));
        QCOMPARE(QString::fromLatin1(button->container), QStringLiteral("Frame1"));
        // The first four buttons must sit exactly where kMainWindow puts them.
        if (i < 4) {
            const Place& laidOut = *std::find_if(std::begin(kMainWindow), std::end(kMainWindow), [i](const Place& p) {
                return gui::formatButtonObjectName(int(i)) == QLatin1String(p.name);
            });
            QCOMPARE(place(button), QRect(laidOut.x, laidOut.y, laidOut.width, laidOut.height));
        }
    }
    // Option1(3) is at y=88 with height 25, so its bottom is 112 and the fifth must start at 113.
    const QRect fourth = place(rowNamed(QStringLiteral("Option1(3)")));
    const QRect fifth = place(rowNamed(QStringLiteral("Option1(4)")));
    QCOMPARE(fifth.top(), fourth.bottom() + 1);
    // Text5 must still lie inside the frame after the frame grows.
    QVERIFY(place(rowNamed(QStringLiteral("Frame1"))).contains(place(rowNamed(QStringLiteral("Text5")))));
    // The fifth overlaps nothing, and the grown frame nothing outside it.
    const QRect frame = place(rowNamed(QStringLiteral("Frame1")));
    // The fifth button, the frame and Shape2 are left out; every other row must stay clear of the
    // fifth button.
    for (const gui::ControlRow& row : rows) {
        const QRect other = place(&row);
        const QByteArray name(row.name);
        if (name == "Option1(4)" || name == "Frame1" || name == "Shape2")
            continue;
        QVERIFY2(!other.intersects(fifth), row.name);
        // Each other control lies either wholly inside the grown frame or wholly outside it.
        QVERIFY2(frame.contains(other) || !frame.intersects(other), row.name);
    }
}

// Runs the tests on Qt's offscreen platform with a single 1366 by 768 screen at 96 dpi and scale
// 1, so the window starts at its full size.
int main(int argc, char** argv)
{
    // A screen with room for the whole starting size; set before Qt starts.
    QTemporaryDir folder;
    // The file stays in the temporary folder, which is removed when main returns, after the tests
    // have run.
    const QString config = folder.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    // Returns 2 without running any test if the configuration cannot be written.
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    file.write(R"({"screens": [{"name": "ecran", "x": 0, "y": 0, "width": 1366, "height": 768,
                                "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    // Must be set before the QApplication is made, since the platform and its screen configuration
    // are read when Qt starts.
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    QApplication app(argc, argv);
    WindowLayoutTest test;
    // qExec receives the test object and the command line, so QtTest's own options and test
    // function names still work.
    return QTest::qExec(&test, argc, argv);
}
#include "window_layout_test.moc"
