#pragma once

#include <QScrollBar>

namespace gui {

// A scroll bar that shows when it has the keyboard focus, which the toolkit's style does
// not draw for bars.
class FocusScrollBar : public QScrollBar {
    Q_OBJECT
public:
    using QScrollBar::QScrollBar;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace gui
