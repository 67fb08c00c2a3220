#pragma once

#include <QFont>
#include <QHash>
#include <QPalette>
#include <QString>

#include <span>
#include <vector>

class QWidget;

namespace generator {
struct AlbumFormat;
} // namespace generator

namespace gui {

enum class ControlKind {
    label,
    pathLabel, // one folder path, elided in the middle when too long
    driveList,
    folderList,
    fileList,
    frame,
    optionButton,
    checkBox,
    textBox,
    pushButton,
    rectangle,
    pictureBox,
    scrollBar,
};

// Initial state flags of a control.
enum ControlState : unsigned {
    kNormal = 0,
    kChecked = 1u << 0,
    kDisabled = 1u << 1,
    kHidden = 1u << 2,
    kReadOnly = 1u << 3,
};

inline constexpr int kDefaultColour = -1;
// The windows' face colour (the button colour of formPalette()).
inline constexpr int kFaceColour = -2;

// One control of a form: its name (a control array's element is named "Option1(0)"), its
// place in pixels of the form's client area, its caption or initial text, and its look.
// A control inside a container frame keeps client-area coordinates here; the builder
// converts them.
struct ControlRow {
    const char* name;
    ControlKind kind;
    int x;
    int y;
    int width;
    int height;
    const char* caption = "";
    unsigned state = kNormal;
    int textColour = kDefaultColour; // 0xRRGGBB
    int fillColour = kDefaultColour; // background, 0xRRGGBB
    const char* container = nullptr;
};

using ControlMap = QHash<QString, QWidget*>;

// Creates every row's widget on form, in row order (which is also the keyboard order),
// and returns them by name. Drive and folder lists come without their folder state;
// the form sets it.
ControlMap buildControls(QWidget* form, std::span<const ControlRow> rows);

// The main window's rows, with one format button for each of formats (the first chosen),
// labelled from the format table; the first four sit where the layout puts them.
std::vector<ControlRow> mainWindowControls(std::span<const generator::AlbumFormat> formats);
// The same for the program's formats (albumFormats()), built once.
const std::vector<ControlRow>& mainWindowControls();
// The object name of the format button at position in the format list: "Option1(2)".
QString formatButtonObjectName(int position);

// The face every text of the program's windows is drawn in: bold sans-serif, 8.25 points.
QFont formFont();

// The form's own colours: the grey face with black text, white fields, a dark blue highlight.
QPalette formPalette();

// The palette of the program's windows: the form's own under a light desktop; under a dark
// one (a dark palette, or a style that draws dark, as Adwaita-Dark) the desktop's, which
// the dialogs share, so that no text stands on a background it was not chosen for.
QPalette windowPalette();
// Makes a dark style's own palette the application's, once at start: such a style paints
// its buttons dark whatever the palette says, and its dialogs would keep a light palette's
// black texts. Nothing changes under a light style.
void adoptStylePalette();
bool isDarkPalette(const QPalette& palette);

// The contrast ratio of two colours (WCAG: 1 to 21).
double contrastRatio(const QColor& a, const QColor& b);
// wanted when it keeps 4.5:1 on ground, else the nearest mix of it toward white (on a dark
// ground) or black (on a light one) that does: the form's blue headings on a dark face.
QColor readableOn(const QColor& wanted, const QColor& ground);

} // namespace gui
