/*
 * Builds a form's widgets from a table of rows, and supplies the font, palettes and colour
 * contrast rules those widgets are drawn with. buildControls walks the rows in order, and for each
 * one createControl makes the widget, applyColours gives it its look and applyState its starting
 * flags. applyColours relies on readableOn and contrastRatio, so that a row's text colour stays
 * legible on whatever ground the palette gives it. windowPalette and adoptStylePalette choose
 * between formPalette() and the desktop's palette, depending on whether the desktop is light or
 * dark.
 */
#include "gui/control_table.h"

#include "gui/filled_shape.h"
#include "gui/focus_scroll_bar.h"
#include "gui/folder_lists.h"
#include "gui/path_label.h"
#include "gui/wrapping_button.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace gui {

namespace {

QWidget* createControl(const ControlRow& row, QWidget* parent)
{
    const QString caption = QString::fromUtf8(row.caption);
    switch (row.kind) {
    case ControlKind::label: {
        auto* label = new QLabel(caption, parent);
        // Status texts carry file names: never read them as markup.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    case ControlKind::pathLabel: return new PathLabel(parent);
    case ControlKind::driveList: return new DriveList(parent);
    case ControlKind::folderList: return new FolderList(parent);
    case ControlKind::fileList: return new PhotoFileList(parent);
    case ControlKind::frame: return new QGroupBox(caption, parent);
    case ControlKind::optionButton: return new OptionButton(caption, parent);
    case ControlKind::checkBox: return new CheckBox(caption, parent);
    case ControlKind::textBox: {
        auto* box = new QLineEdit(caption, parent);
        // Shows the start of the initial text rather than its end.
        box->setCursorPosition(0);
        return box;
    }
    case ControlKind::pushButton: return new QPushButton(caption, parent);
    case ControlKind::rectangle: return new FilledShape(parent);
    case ControlKind::pictureBox: return new PictureBox(parent);
    case ControlKind::scrollBar: return new FocusScrollBar(Qt::Horizontal, parent);
    }
    // Reached only by a kind outside the enumeration.
    return nullptr;
}

void applyColours(const ControlRow& row, QWidget* widget)
{
    // A shape draws its own fill and border, so it takes the row's colours directly: any negative
    // value, kFaceColour included, leaves that part as the shape has it.
    if (auto* shape = qobject_cast<FilledShape*>(widget)) {
        if (row.fillColour >= 0)
            shape->setFill(QColor::fromRgb(QRgb(row.fillColour)));
        if (row.textColour >= 0)
            shape->setBorder(QColor::fromRgb(QRgb(row.textColour)));
        return;
    }
    QPalette palette = widget->palette();
    const bool field = qobject_cast<QLineEdit*>(widget) != nullptr;
    // A line edit paints its field with Base, while every other widget paints its background with
    // Window.
    const QPalette::ColorRole groundRole = field ? QPalette::Base : QPalette::Window;
    if (row.fillColour != kDefaultColour) {
        const QColor fill = row.fillColour == kFaceColour ? palette.color(QPalette::Button)
                                                          : QColor::fromRgb(QRgb(row.fillColour));
        palette.setColor(groundRole, fill);
        // Without auto-fill, a plain widget would leave its new Window colour unpainted.
        if (!field)
            widget->setAutoFillBackground(true);
    }
    if (row.textColour >= 0) {
        // Disabled texts keep the toolkit's grey.
        const QColor text = readableOn(QColor::fromRgb(QRgb(row.textColour)), palette.color(groundRole));
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::WindowText, text);
            palette.setColor(group, QPalette::Text, text);
            palette.setColor(group, QPalette::ButtonText, text);
        }
    }
    widget->setPalette(palette);
}

void applyState(const ControlRow& row, QWidget* widget)
{
    // Only buttons take kChecked; on any other widget the flag does nothing.
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button && (row.state & kChecked))
        button->setChecked(true);
    if (auto* box = qobject_cast<QLineEdit*>(widget); box && (row.state & kReadOnly)) {
        box->setReadOnly(true);
        // A read-only field also drops out of the tab order.
        box->setFocusPolicy(Qt::NoFocus);
    }
    if (row.state & kDisabled)
        widget->setEnabled(false);
    if (row.state & kHidden)
        widget->hide();
}

} // namespace

ControlMap buildControls(QWidget* form, std::span<const ControlRow> rows)
{
    ControlMap controls;
    for (const ControlRow& row : rows) {
        QWidget* parent = form;
        QPoint origin(0, 0);
        // The container is looked up among the controls already built, so its row must come
        // earlier in the table than the rows it holds.
        if (row.container) {
            parent = controls.value(QString::fromLatin1(row.container));
            Q_ASSERT(parent);
            // The container's offset in the form turns the row's client-area coordinates into ones
            // relative to the container. Example: a container at (8, 100) and a row at (16, 120)
            // give (8, 20).
            origin = parent->mapTo(form, QPoint(0, 0));
        }
        QWidget* widget = createControl(row, parent);
        widget->setObjectName(QString::fromLatin1(row.name));
        widget->setGeometry(row.x - origin.x(), row.y - origin.y(), row.width, row.height);
        applyColours(row, widget);
        applyState(row, widget);
        // A repeated name replaces the earlier entry in the map, although both widgets exist.
        controls.insert(widget->objectName(), widget);
    }
    return controls;
}

QFont formFont()
{
    QFont font;
    // Arial's metrics first: the boxes were sized for a narrow face.
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("Helvetica"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    font.setBold(true);
    return font;
}

QPalette formPalette()
{
    const QColor face(0xC0, 0xC0, 0xC0);
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    const QColor disabled(0x80, 0x80, 0x80);
    // The constructor fills the roles it takes; the loop then fixes the remaining roles in each
    // group.
    QPalette palette(black, face, white, QColor(0x80, 0x80, 0x80), QColor(0xA0, 0xA0, 0xA0), black, white);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, face);
        palette.setColor(group, QPalette::Button, QColor(0xD4, 0xD0, 0xC8));
        palette.setColor(group, QPalette::Base, white);
        palette.setColor(group, QPalette::AlternateBase, QColor(0xF0, 0xF0, 0xF0));
        palette.setColor(group, QPalette::Highlight, QColor(0x00, 0x00, 0x80));
        palette.setColor(group, QPalette::HighlightedText, white);
        palette.setColor(group, QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
        palette.setColor(group, QPalette::ToolTipText, black);
        palette.setColor(group, QPalette::PlaceholderText, QColor(0x59, 0x59, 0x59));
        palette.setColor(group, QPalette::Link, QColor(0x00, 0x00, 0xC0));
        palette.setColor(group, QPalette::LinkVisited, QColor(0x55, 0x1A, 0x8B));
        palette.setColor(group, QPalette::BrightText, white);
        // Disabled texts are grey in every role, while active and inactive ones are black.
        const QColor text = group == QPalette::Disabled ? disabled : black;
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::ButtonText, text);
    }
    // Set after the loop, so that a disabled field's ground is a light grey instead of white.
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(0xE8, 0xE8, 0xE8));
    return palette;
}

bool isDarkPalette(const QPalette& palette)
{
    // The Window colour's lightness on a 0 to 255 scale decides whether the palette counts as
    // dark: below the middle it is dark.
    return palette.color(QPalette::Active, QPalette::Window).lightness() < 128;
}

void adoptStylePalette()
{
    const QPalette own = QApplication::style()->standardPalette();
    // The switch happens only when the style draws dark and the application palette is still
    // light; otherwise nothing is changed.
    if (isDarkPalette(own) && !isDarkPalette(QApplication::palette()))
        QApplication::setPalette(own);
}

QPalette windowPalette()
{
    QPalette desktop = QApplication::palette();
    if (!isDarkPalette(desktop))
        return formPalette();
    // Some dark styles dim an inactive window's texts below 4.5:1 (the main window while
    // the colour chooser is open): both states draw as the active one.
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text,
                                           QPalette::Button, QPalette::ButtonText})
        desktop.setColor(QPalette::Inactive, role, desktop.color(QPalette::Active, role));
    return desktop;
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& colour) {
        const auto channel = [](double value) {
            value /= 255.0;
            // Each channel is brought from sRGB back to linear light before the weights are
            // applied.
            return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) + 0.0722 * channel(colour.blue());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The order of the arguments does not matter: the lighter colour always goes on top. Black
    // against white gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& wanted, const QColor& ground)
{
    constexpr double kReadable = 4.5;
    if (contrastRatio(wanted, ground) >= kReadable)
        return wanted;
    // The mix heads for whichever of white or black contrasts more with the ground; on a tie it
    // heads for black.
    const QColor toward = contrastRatio(Qt::white, ground) > contrastRatio(Qt::black, ground) ? QColor(Qt::white)
                                                                                              : QColor(Qt::black);
    constexpr int kSteps = 20;
    // Tries mixes in 5% steps (t from 0.05 to 0.95) and returns the first that reaches 4.5:1.
    // Example: blue on black starts at about 2.4:1, and at t = 0.4, about (102, 102, 255), it
    // reaches about 4.9:1.
    for (int step = 1; step < kSteps; ++step) {
        const double t = double(step) / kSteps;
        const QColor mixed = QColor::fromRgbF(float(wanted.redF() * (1 - t) + toward.redF() * t),
                                              float(wanted.greenF() * (1 - t) + toward.greenF() * t),
                                              float(wanted.blueF() * (1 - t) + toward.blueF() * t));
        if (contrastRatio(mixed, ground) >= kReadable)
            return mixed;
    }
    // When no mix reaches 4.5:1, the pure end colour is used.
    return toward;
}

} // namespace gui
