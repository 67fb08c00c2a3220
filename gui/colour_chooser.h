#pragma once

#include "gui/control_table.h"

#include <QDialog>

#include <array>

class QLabel;
class QStyle;
class QLineEdit;
class QScrollBar;
class QSpinBox;

namespace gui {

// The small window where a custom background colour is mixed from red, green and blue,
// by the bars, by each component's value or by the hex code. It has no result: every
// change, a dragged thumb included, sends the colour at once. Closing
// discards it (it deletes itself), so the next one starts again from white.
class ColourChooser : public QDialog {
    Q_OBJECT
public:
    explicit ColourChooser(QWidget* parent = nullptr);

    // Two upper-case hex digits per component, red first: (0, 10, 255) gives "000AFF".
    static QString colourText(int red, int green, int blue);

signals:
    void colourMixed(const QColor& colour, const QString& text);

private:
    void setUpComponent(int component);
    void setUpCode();
    void codeTyped(const QString& text);
    void couleur();

    // Red, green and blue.
    std::array<QScrollBar*, 3> bars_{};
    std::array<QSpinBox*, 3> spins_{};
    QLineEdit* preview_ = nullptr;
    QLineEdit* code_ = nullptr;
    QLabel* colourLabel_ = nullptr; // lies below the client area
    QStyle* barStyle_ = nullptr;    // the bars' own, owned by the chooser
};

} // namespace gui
