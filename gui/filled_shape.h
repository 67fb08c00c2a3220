#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

namespace gui {

// A filled rectangle with an optional one-pixel border: the progress gauge's parts.
class FilledShape : public QWidget {
    Q_OBJECT
public:
    explicit FilledShape(QWidget* parent = nullptr);

    void setFill(const QColor& fill);
    void setBorder(const QColor& border);
    QColor fill() const { return fill_; }
    QColor border() const { return border_; }

    // What the shape measures, for a screen reader: a gauge gives its value and range and
    // says it in words ("12 / 200 photos"). A shape without a maximum is only drawn.
    void setMeasure(int value, int maximum, const QString& words);
    int value() const { return value_; }
    int maximum() const { return maximum_; }
    const QString& words() const { return words_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_ = Qt::white;
    QColor border_; // invalid: no border
    int value_ = 0;
    int maximum_ = 0;
    QString words_;
};

// Lets a measuring shape reach screen readers as a progress bar with a value. Installed once.
void installGaugeAccessibility();

// Draws a picture unscaled from its top-left corner, clipped to the box.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

} // namespace gui
