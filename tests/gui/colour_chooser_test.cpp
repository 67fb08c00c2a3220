// The colour chooser as the main window opens it: what its bars commit, and when.
#include "window_test_support.h"

#include "gui/colour_chooser.h"
#include "gui/main_window.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyleOptionSlider>
#include <QTest>

#include <memory>

using namespace window_tests;

namespace {

// Tests the colour chooser window that the main window opens, checking what its three bars, spin
// boxes and hex field commit to the main window and when. Each test function and data row gets a
// fresh main window from init, which clicks "Option2(4)" to open the chooser; cleanup destroys it.
// Every check reads the same shared state: the bars HScrollr, HScrollv and HScrollb; the text from
// backgroundColour(); Label3; and the fill of the main window's Text3. pointOf asks the bar's own
// style for the rectangle of one part and returns its centre, so clicks land on the arrow, track
// or thumb whatever the style's geometry. The Input enum picks which mouse or key gesture a
// committedInputs row plays.
QPoint pointOf(QScrollBar* bar, QStyle::SubControl part)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.subControls = QStyle::SC_All;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar).center();
}

// Each value names one gesture on a bar: an arrow click, a track click on either side of the
// thumb, or a key.
enum class Input { arrowLeft, arrowRight, trackLeft, trackRight, keyLeft, keyRight, keyPageDown, keyPageUp };

} // namespace

// Registers Input with Qt's meta-type system so QTest::addColumn<Input> and QFETCH can carry it as
// a data column.
Q_DECLARE_METATYPE(Input)

class ColourChooserTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startState();
    void colourTexts_data();
    void colourTexts();
    void committedInputs_data();
    void committedInputs();
    void draggedThumbChangesTheColourLive();
    void typedValues_data();
    void typedValues();
    void keyboardOrder();
    void barsShowFocus();

private:
    // Looks the bar up by object name inside the chooser window, not the main window.
    QScrollBar* bar(const char* name) const
    {
        return control<QScrollBar>(window_->colourChooser(), QString::fromLatin1(name));
    }
    QString chooserText(const char* name) const
    {
        return control<QLabel>(window_->colourChooser(), QString::fromLatin1(name))->text();
    }
    // The committed colour shows outside the chooser as the fill of the main window's Text3, so
    // most checks read it here.
    QColor text3() const { return fillOf(control(window_.get(), QStringLiteral("Text3"))); }

    // Owned by the test, built again in init for every function and data row, so no state leaks
    // between rows.
    std::unique_ptr<gui::MainWindow> window_;
};

void ColourChooserTest::init()
{
    window_ = std::make_unique<gui::MainWindow>(testOptions());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // Clicking this control is what opens the chooser. It must be exposed before tests read its
    // geometry, give it focus or grab it.
    QTest::mouseClick(control(window_.get(), QStringLiteral("Option2(4)")), Qt::LeftButton);
    QVERIFY(window_->colourChooser());
    QVERIFY(QTest::qWaitForWindowExposed(window_->colourChooser()));
}

void ColourChooserTest::cleanup()
{
    window_.reset();
    // Runs pending deleteLater deletions now, so no window from this test is still alive when the
    // next init builds one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ColourChooserTest::startState()
{
    gui::ColourChooser* chooser = window_->colourChooser();
    QCOMPARE(chooser->size(), QSize(292, 217));
    QCOMPARE(chooser->palette().color(QPalette::Window), QColor(0xC0C0C0));
    QCOMPARE(chooser->font(), window_->font());
    for (const char* name : {"HScrollr", "HScrollv", "HScrollb"}) {
        QScrollBar* b = bar(name);
        QCOMPARE(b->orientation(), Qt::Horizontal);
        QCOMPARE(b->minimum(), 0);
        QCOMPARE(b->maximum(), 255);
        // All three bars start at 255, so the opening colour is white and the hex field reads
        // FFFFFF.
        QCOMPARE(b->value(), 255);
        QCOMPARE(b->singleStep(), 1);
        QCOMPARE(b->pageStep(), 64);
    }
    for (const char* name : {"Rouge", "Label1", "Label2"})
        QCOMPARE(textColourOf(control(chooser, QString::fromLatin1(name))), QColor(0x0000FF));
    QCOMPARE(chooserText("Rouge"), QStringLiteral("&Rouge"));
    QCOMPARE(chooserText("Label1"), QStringLiteral("&Vert"));
    QCOMPARE(chooserText("Label2"), QStringLiteral("&Bleu"));
    for (const char* name : {"Spinr", "Spinv", "Spinb"})
        QCOMPARE(control<QSpinBox>(chooser, QString::fromLatin1(name))->value(), 255);
    QCOMPARE(control<QLineEdit>(chooser, QStringLiteral("Text2"))->text(), QStringLiteral("FFFFFF"));
    QCOMPARE(chooserText("Label3"), QStringLiteral("Label3"));
    auto* preview = control<QLineEdit>(chooser, QStringLiteral("Text1"));
    QCOMPARE(preview->text(), QStringLiteral(" "));
    // The preview keeps the default base colour of a fresh QLineEdit until a colour is mixed.
    QCOMPARE(fillOf(preview), QLineEdit().palette().color(QPalette::Base));
    QCOMPARE(control<QAbstractButton>(chooser, QStringLiteral("fin"))->text(), QStringLiteral("&Fin choix couleur"));
    // Nothing is computed at opening.
    QCOMPARE(window_->backgroundColour(), QStringLiteral("FFFFFF"));
}

void ColourChooserTest::colourTexts_data()
{
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    QTest::addColumn<QString>("text");

    // Each component becomes two hex digits: 255 gives FF, 128 gives 80, 0 gives 00.
    QTest::newRow("orange") << 255 << 128 << 0 << "FF8000";
    QTest::newRow("one digit gets its zero") << 0 << 10 << 255 << "000AFF";
    QTest::newRow("black") << 0 << 0 << 0 << "000000";
    // The bars not moved count with their initial 255.
    QTest::newRow("red only") << 254 << 255 << 255 << "FEFFFF";
}

void ColourChooserTest::colourTexts()
{
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    QFETCH(QString, text);

    // Each setValue commits at once, so only the state after the third one is checked.
    bar("HScrollr")->setValue(red);
    bar("HScrollv")->setValue(green);
    bar("HScrollb")->setValue(blue);
    const QColor colour(red, green, blue);
    QCOMPARE(window_->backgroundColour(), text);
    QCOMPARE(chooserText("Label3"), text);
    QCOMPARE(text3(), colour);
    QCOMPARE(fillOf(control(window_->colourChooser(), QStringLiteral("Text1"))), colour);
    // The static colourText must give the same text the window shows, which lets other tests use
    // it for expected values.
    QCOMPARE(gui::ColourChooser::colourText(red, green, blue), text);
}

void ColourChooserTest::committedInputs_data()
{
    QTest::addColumn<Input>("input");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("value");

    QTest::newRow("left arrow") << Input::arrowLeft << 255 << 254;
    QTest::newRow("right arrow") << Input::arrowRight << 200 << 201;
    // A click in the track moves 64 steps, stopping at the end.
    QTest::newRow("track right of 200") << Input::trackRight << 200 << 255;
    // With pageStep 64: 200 − 64 gives 136, while 40 − 64 is clamped to the minimum 0.
    QTest::newRow("track left of 200") << Input::trackLeft << 200 << 136;
    QTest::newRow("track left of 40") << Input::trackLeft << 40 << 0;
    QTest::newRow("key left") << Input::keyLeft << 255 << 254;
    QTest::newRow("key right") << Input::keyRight << 100 << 101;
    // Page keys move by pageStep, so 100 goes up to 164 and down to 36. Arrow keys and arrow
    // clicks move by singleStep 1.
    QTest::newRow("page up") << Input::keyPageUp << 100 << 164;
    QTest::newRow("page down") << Input::keyPageDown << 100 << 36;
}

void ColourChooserTest::committedInputs()
{
    QFETCH(Input, input);
    QFETCH(int, start);
    QFETCH(int, value);

    // Only green moves. Red and blue stay at their initial 255, which is why the expected colour
    // is (255, value, 255).
    QScrollBar* green = bar("HScrollv");
    green->setValue(start);
    switch (input) {
    case Input::arrowLeft:
        QTest::mouseClick(green, Qt::LeftButton, {}, pointOf(green, QStyle::SC_ScrollBarSubLine));
        break;
    case Input::arrowRight:
        QTest::mouseClick(green, Qt::LeftButton, {}, pointOf(green, QStyle::SC_ScrollBarAddLine));
        break;
    case Input::trackLeft:
        QTest::mouseClick(green, Qt::LeftButton, {}, pointOf(green, QStyle::SC_ScrollBarSubPage));
        break;
    case Input::trackRight:
        QTest::mouseClick(green, Qt::LeftButton, {}, pointOf(green, QStyle::SC_ScrollBarAddPage));
        break;
    case Input::keyLeft: QTest::keyClick(green, Qt::Key_Left); break;
    case Input::keyRight: QTest::keyClick(green, Qt::Key_Right); break;
    case Input::keyPageDown: QTest::keyClick(green, Qt::Key_PageDown); break;
    case Input::keyPageUp: QTest::keyClick(green, Qt::Key_PageUp); break;
    }
    QCOMPARE(green->value(), value);
    QCOMPARE(window_->backgroundColour(), gui::ColourChooser::colourText(255, value, 255));
    QCOMPARE(text3(), QColor(255, value, 255));
}

// The colour follows the thumb while it is dragged, and each component shows its value.
void ColourChooserTest::draggedThumbChangesTheColourLive()
{
    QScrollBar* blue = bar("HScrollb");
    // Press on the thumb's centre and drag 40 pixels left without releasing. The value those
    // pixels give depends on the bar's width, so the test only checks that it fell below 255.
    const QPoint thumb = pointOf(blue, QStyle::SC_ScrollBarSlider);
    QTest::mousePress(blue, Qt::LeftButton, {}, thumb);
    QTest::mouseMove(blue, thumb - QPoint(40, 0));
    // The colour, spin box and hex text are read while the slider is still down, proving they
    // follow the drag and are not only set on release.
    QVERIFY(blue->isSliderDown());
    const int dragged = blue->value();
    QVERIFY(dragged < 255);
    QCOMPARE(window_->backgroundColour(), gui::ColourChooser::colourText(255, 255, dragged));
    QCOMPARE(text3(), QColor(255, 255, dragged));
    QCOMPARE(control<QSpinBox>(window_->colourChooser(), QStringLiteral("Spinb"))->value(), dragged);
    QCOMPARE(control<QLineEdit>(window_->colourChooser(), QStringLiteral("Text2"))->text(),
             gui::ColourChooser::colourText(255, 255, dragged));
    QTest::mouseRelease(blue, Qt::LeftButton, {}, thumb - QPoint(40, 0));
    // Releasing at the same point leaves the dragged value unchanged.
    QCOMPARE(blue->value(), dragged);
}

void ColourChooserTest::typedValues_data()
{
    QTest::addColumn<QString>("field"); // a component's box, or the hex code
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("red's value") << "Spinr"
                                 << "12" << QColor(12, 255, 255);
    QTest::newRow("blue's value") << "Spinb"
                                  << "200" << QColor(255, 255, 200);
    QTest::newRow("hex code") << "Text2"
                              << "0a80Ff" << QColor(0x0A, 0x80, 0xFF);
    QTest::newRow("hex code, every component") << "Text2"
                                               << "12aB3c" << QColor(0x12, 0xAB, 0x3C);
    QTest::newRow("hex code unfinished: nothing yet") << "Text2"
                                                      << "0A8" << QColor(255, 255, 255);
    QTest::newRow("not hex: refused") << "Text2"
                                      << "zz" << QColor(255, 255, 255);
}

void ColourChooserTest::typedValues()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QColor, colour);
    gui::ColourChooser* chooser = window_->colourChooser();
    // Text2 is itself a QLineEdit. A spin box is edited through the QLineEdit it contains.
    QWidget* box = control(chooser, field);
    auto* edit = qobject_cast<QLineEdit*>(box);
    if (!edit)
        edit = box->findChild<QLineEdit*>();
    // Selecting everything first makes the typed text replace "255" or "FFFFFF" instead of being
    // added to it.
    edit->selectAll();
    // The spy is attached just before typing, so it counts only emissions caused by the typed
    // keys.
    QSignalSpy mixed(chooser, &gui::ColourChooser::colourMixed);
    QTest::keyClicks(edit, typed);
    // A spin box commits on Return. The hex field needs no Return, yet a partial code like "0A8"
    // or a non-hex entry like "zz" leaves the colour white.
    if (field != QLatin1String("Text2"))
        QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(text3(), colour);
    QCOMPARE(bar("HScrollr")->value(), colour.red());
    QCOMPARE(bar("HScrollv")->value(), colour.green());
    QCOMPARE(bar("HScrollb")->value(), colour.blue());
    if (field == QLatin1String("Text2") && typed.size() == 6) {
        // A whole code keeps its letters as typed and sends only the finished colour.
        QCOMPARE(edit->text(), typed);
        QCOMPARE(mixed.count(), 1);
        QCOMPARE(mixed.at(0).at(0).value<QColor>(), colour);
    }
}

void ColourChooserTest::keyboardOrder()
{
    gui::ColourChooser* chooser = window_->colourChooser();
    chooser->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(chooser));
    // When the chooser is activated, focus starts on the red bar.
    QCOMPARE(chooser->focusWidget(), bar("HScrollr"));
    // The preview (Text1) is no stop: there is nothing to do in it.
    const char* order[] = {"Spinr", "HScrollv", "Spinv", "HScrollb", "Spinb", "Text2", "fin", "HScrollr"};
    for (const char* next : order) {
        // Tab is always sent to whichever widget holds focus now. The final HScrollr checks that
        // the order wraps back to the start.
        QTest::keyClick(chooser->focusWidget(), Qt::Key_Tab);
        QCOMPARE(chooser->focusWidget()->objectName(), QString::fromLatin1(next));
    }
}

// The bar with the focus is drawn differently from the same bar without it.
void ColourChooserTest::barsShowFocus()
{
    gui::ColourChooser* chooser = window_->colourChooser();
    chooser->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(chooser));
    for (const char* name : {"HScrollr", "HScrollv", "HScrollb"}) {
        // The same bar is grabbed with focus and again after focus moves to fin, so only focus
        // differs between the two images.
        bar(name)->setFocus(Qt::TabFocusReason);
        const QImage focused = bar(name)->grab().toImage();
        control(chooser, QStringLiteral("fin"))->setFocus(Qt::TabFocusReason);
        const QImage unfocused = bar(name)->grab().toImage();
        QVERIFY2(focused != unfocused, name);
    }
}

// QTEST_MAIN supplies main() and the application object. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ColourChooserTest)
#include "colour_chooser_test.moc"
