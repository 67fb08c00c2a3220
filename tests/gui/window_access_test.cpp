// What a person without a mouse, or with a screen reader or a dark desktop theme, meets:
// every control named, Return and the arrow keys doing what they say, readable texts. Run
// on the offscreen platform and, where the focus of a real window matters, under a
// virtual X server as well (the same table).
#include "window_test_support.h"

#include "gui/colour_chooser.h"
#include "gui/folder_lists.h"
#include "gui/main_window.h"

#include "tests/support/jpeg_fixtures.h"
#include "tests/support/process.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>

using namespace window_tests;

namespace {

bool interactive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::ScrollBar:
    case QAccessible::Slider: return true;
    default: return false;
    }
}

// Every interactive element under iface that is on screen, by role and name, with the
// object it stands for.
void walk(QAccessibleInterface* iface, QList<QAccessibleInterface*>& found, int depth = 0)
{
    if (!iface || depth > 12)
        return;
    if (interactive(iface->role()) && !iface->state().invisible)
        found.push_back(iface);
    // Rows and items of a list are its content, named by their own text.
    if (iface->role() == QAccessible::Tree || iface->role() == QAccessible::List)
        return;
    for (int i = 0; i < iface->childCount(); ++i)
        walk(iface->child(i), found, depth + 1);
}

double luminance(const QColor& colour)
{
    auto channel = [](double value) {
        value /= 255.0;
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) + 0.0722 * channel(colour.blue());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette darkPalette()
{
    QPalette dark;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::Window, QColor(0x32, 0x32, 0x32));
        dark.setColor(group, QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
        dark.setColor(group, QPalette::Base, QColor(0x24, 0x24, 0x24));
        dark.setColor(group, QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
        dark.setColor(group, QPalette::Button, QColor(0x32, 0x32, 0x32));
        dark.setColor(group, QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
        dark.setColor(group, QPalette::Highlight, QColor(0x35, 0x84, 0xE4));
        dark.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    return dark;
}

// The fill a widget's text is drawn on: its own when it paints one, else its parent's.
QColor backgroundOf(const QWidget* widget, QPalette::ColorRole role)
{
    if (role == QPalette::Base || role == QPalette::Button)
        return widget->palette().color(QPalette::Active, role);
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->autoFillBackground() || w->isWindow())
            return w->palette().color(QPalette::Active, QPalette::Window);
    }
    return widget->palette().color(QPalette::Active, QPalette::Window);
}

} // namespace

class WindowAccessTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyControlHasAName();
    void returnActivatesTheFocusedButton_data();
    void returnActivatesTheFocusedButton();
    void arrowsMoveTheBackgroundWithoutTheChooser();
    void tabbingThroughTheWebListChoosesNothing();
    void accessKeys_data();
    void accessKeys();
    void textsReadableUnderADarkTheme_data();
    void textsReadableUnderADarkTheme();

private:
    void focus(QWidget* widget)
    {
        widget->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), widget);
    }
    QWidget* find(const char* name) const { return control(window_.get(), QString::fromLatin1(name)); }

    std::unique_ptr<fixtures::TempDir> dir_;
    std::unique_ptr<gui::MainWindow> window_;
    std::vector<QUrl> opened_;
};

void WindowAccessTest::init()
{
    dir_ = std::make_unique<fixtures::TempDir>();
    fixtures::writeFile(dir_->file("photo.jpeg"), fixtures::makeJpeg({}));
    opened_.clear();
    gui::MainWindowOptions options = testOptions();
    options.drives = {QStringLiteral("/")};
    options.photoFolder = QString::fromStdString(dir_->path());
    options.openUrl = [this](const QUrl& url) {
        opened_.push_back(url);
        return true;
    };
    window_ = std::make_unique<gui::MainWindow>(options);
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void WindowAccessTest::cleanup()
{
    if (window_ && window_->colourChooser())
        window_->colourChooser()->close();
    window_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dir_.reset();
}

// A screen reader walks the window: no control a person can act on is without a French
// name, the colour buttons are told apart, and no drive box is named after its value.
void WindowAccessTest::everyControlHasAName()
{
    QAccessible::setActive(true);
    QList<QAccessibleInterface*> found;
    walk(QAccessible::queryAccessibleInterface(window_.get()), found);
    QVERIFY(found.size() > 40);
    QStringList unnamed;
    QSet<QString> colourNames;
    for (QAccessibleInterface* iface : found) {
        const QString name = iface->text(QAccessible::Name).trimmed();
        const QString objectName = iface->object() ? iface->object()->objectName() : QStringLiteral("?");
        if (name.isEmpty() || name == QLatin1String("/"))
            unnamed << objectName + QStringLiteral(" (") + QString::number(iface->role()) + QLatin1Char(')');
        if (objectName.startsWith(QLatin1String("Option2(")))
            colourNames.insert(name);
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    QCOMPARE(colourNames.size(), 11);
    auto nameOf = [this](const char* control) {
        return QAccessible::queryAccessibleInterface(find(control))->text(QAccessible::Name);
    };
    QCOMPARE(nameOf("Dir2"), QStringLiteral("Répertoire des pages Web"));
    QCOMPARE(nameOf("Drive1"), QStringLiteral("Lecteur du répertoire des photos"));
    QCOMPARE(nameOf("Option2(7)"), QStringLiteral("Fond rouge"));
    QCOMPARE(nameOf("Text5"), QStringLiteral("Nombre de miniatures par cadre choix"));

    // The colour chooser too.
    QTest::mouseClick(find("Option2(4)"), Qt::LeftButton);
    QVERIFY(window_->colourChooser());
    found.clear();
    walk(QAccessible::queryAccessibleInterface(window_->colourChooser()), found);
    for (QAccessibleInterface* iface : found) {
        QVERIFY2(!iface->text(QAccessible::Name).trimmed().isEmpty(),
                 qPrintable(iface->object() ? iface->object()->objectName() : QString()));
    }
}

void WindowAccessTest::returnActivatesTheFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Aide") << "Command4";
    QTest::newRow("a format") << "Option1(2)";
    QTest::newRow("couleur personnalisée") << "Option2(4)";
    QTest::newRow("Quitter") << "Command1";
}

void WindowAccessTest::returnActivatesTheFocusedButton()
{
    QFETCH(QString, button);
    auto* target = control<QAbstractButton>(window_.get(), button);
    target->setFocusPolicy(Qt::StrongFocus);
    focus(target);
    QSignalSpy clicked(target, &QAbstractButton::clicked);
    if (button == QLatin1String("Command1")) {
        // Quitter closes the window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!window_->isVisible());
        return;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(clicked.count(), 1);
    if (button == QLatin1String("Option1(2)"))
        QCOMPARE(window_->pageFormat(), 2);
    if (button == QLatin1String("Option2(4)"))
        QVERIFY(window_->colourChooser());
    // Enter on the keypad counts the same.
    if (button == QLatin1String("Command4")) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(clicked.count(), 2);
    }
}

// Arrowing through the background group moves the choice; passing "couleur personnalisée"
// does not pop the chooser open nor take the focus. Space opens it.
void WindowAccessTest::arrowsMoveTheBackgroundWithoutTheChooser()
{
    auto* white = control<QAbstractButton>(window_.get(), QStringLiteral("Option2(10)"));
    QTest::mouseClick(white, Qt::LeftButton);
    focus(white);
    QTest::keyClick(white, Qt::Key_Down);
    auto* custom = control<QAbstractButton>(window_.get(), QStringLiteral("Option2(4)"));
    QVERIFY(custom->isChecked());
    QCOMPARE(QApplication::focusWidget(), custom);
    QVERIFY(!window_->colourChooser());
    QCOMPARE(window_->backgroundMode(), generator::BackgroundMode::colour);
    QTest::keyClick(custom, Qt::Key_Down);
    QVERIFY(control<QAbstractButton>(window_.get(), QStringLiteral("Option2(5)"))->isChecked());
    QCOMPARE(window_->backgroundMode(), generator::BackgroundMode::image);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QVERIFY(custom->isChecked());
    QVERIFY(!window_->colourChooser());

    QTest::keyClick(custom, Qt::Key_Space);
    QVERIFY(window_->colourChooser());
}

// Nothing is chosen in the web list at start (the album goes to a folder of its own): the
// keyboard passing through it must not choose its first entry, the root.
void WindowAccessTest::tabbingThroughTheWebListChoosesNothing()
{
    auto* dir2 = control<gui::FolderList>(window_.get(), QStringLiteral("Dir2"));
    const QString album = window_->webFolder();
    QVERIFY(!window_->webFolderChosen());
    focus(find("Drive2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dir2);
    QVERIFY(!window_->webFolderChosen());
    QCOMPARE(window_->webFolder(), album);
    QCOMPARE(dir2->folder(), QString());
    // An arrow key chooses.
    QTest::keyClick(dir2, Qt::Key_Down);
    QVERIFY(window_->webFolderChosen());
    QCOMPARE(window_->webFolder(), gui::withTrailingSeparator(dir2->folder()));
}

void WindowAccessTest::accessKeys_data()
{
    QTest::addColumn<QChar>("key");
    QTest::addColumn<QString>("focused"); // the control the access key leads to
    QTest::newRow("Web") << QChar('w') << "Dir2";
    QTest::newRow("photos") << QChar('p') << "Dir1";
    QTest::newRow("format") << QChar('f') << "Option1(0)";
    QTest::newRow("arrière plan") << QChar('r') << "Option2(5)";
    QTest::newRow("autres paramètres") << QChar('t') << "Check3";
    QTest::newRow("son") << QChar('s') << "Option3(2)";
}

void WindowAccessTest::accessKeys()
{
    QFETCH(QChar, key);
    QFETCH(QString, focused);
    focus(find("Command4"));
    QTest::keyClick(window_.get(), key.toLatin1(), Qt::AltModifier);
    QTRY_COMPARE(QApplication::focusWidget(), find(focused.toLatin1().constData()));
}

// Under a dark desktop theme every text of the window keeps 4.5:1 against what it is drawn
// on (disabled texts aside).
void WindowAccessTest::textsReadableUnderADarkTheme_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("default theme") << false;
    QTest::newRow("dark theme") << true;
}

void WindowAccessTest::textsReadableUnderADarkTheme()
{
    QFETCH(bool, dark);
    const QPalette before = QApplication::palette();
    if (dark)
        QApplication::setPalette(darkPalette());
    gui::MainWindowOptions options = testOptions();
    options.drives = {QStringLiteral("/")};
    gui::MainWindow window(options);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.runReport().setStatus("création miniature PHOTO.JPG");
    QStringList poor;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisible() || !widget->isEnabled() || widget->objectName().isEmpty())
            continue;
        QPalette::ColorRole text = QPalette::WindowText;
        QPalette::ColorRole back = QPalette::Window;
        if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractItemView*>(widget)) {
            text = QPalette::Text;
            back = QPalette::Base;
        } else if (qobject_cast<QPushButton*>(widget) || qobject_cast<QComboBox*>(widget)) {
            text = QPalette::ButtonText;
            back = QPalette::Button;
        } else if (!qobject_cast<QLabel*>(widget) && !qobject_cast<QAbstractButton*>(widget)
                   && !qobject_cast<QGroupBox*>(widget)) {
            continue;
        }
        const QColor ink = widget->palette().color(QPalette::Active, text);
        const QColor ground = backgroundOf(widget, back);
        if (contrast(ink, ground) < 4.5)
            poor << QStringLiteral("%1 %2 on %3").arg(widget->objectName(), ink.name(), ground.name());
    }
    if (dark)
        QApplication::setPalette(before);
    QVERIFY2(poor.isEmpty(), qPrintable(poor.join(QStringLiteral(", "))));
}

QTEST_MAIN(WindowAccessTest)
#include "window_access_test.moc"
