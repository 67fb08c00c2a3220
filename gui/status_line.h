#pragma once

#include <QString>

class QLabel;

namespace gui {

// The window's one status line: what the window and the run say, in dark red, or an album
// made, in dark green. Both colours keep 4.5:1 on the grey face.
class StatusLine {
public:
    enum class Tone { report, success };

    explicit StatusLine(QLabel* label) : label_(label) {}

    // details, when given, are for whoever wants more: in the tooltip after the text, and
    // in the line's accessible description.
    void show(const QString& text, Tone tone = Tone::report, const QString& details = {});
    void clear();
    QString text() const;
    QLabel* label() const { return label_; }

private:
    QLabel* label_;
};

} // namespace gui
