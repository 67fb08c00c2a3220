#pragma once

#include <QLabel>

namespace gui {

// A label showing one folder path on one line. A path too long for the box loses its
// middle, not its end (the part that tells folders apart); the whole path is the tooltip.
class PathLabel : public QLabel {
    Q_OBJECT
public:
    explicit PathLabel(QWidget* parent = nullptr);

    void setPath(const QString& path);
    // The text as drawn in the box's current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace gui
