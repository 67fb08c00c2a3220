/*
 * Draws plain filled rectangles and unscaled pictures, and lets a filled shape that carries a
 * measure reach screen readers as a progress bar. setMeasure only stores the value, maximum and
 * words. GaugeAccessible reads them from the widget at every question, so it always answers from
 * the latest measure. installGaugeAccessibility registers its factory once, and the factory hands
 * out a GaugeAccessible for each FilledShape.
 */
#include "gui/filled_shape.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPainter>

#include <utility>

namespace gui {

namespace {

// Asked for as soon as the shape exists, before it measures anything: what it is is
// decided at each question.
class GaugeAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    // Client is only the base role; role() replaces it whenever the shape measures.
    explicit GaugeAccessible(FilledShape* shape) : QAccessibleWidget(shape, QAccessible::Client) {}

    QAccessible::Role role() const override
    {
        // A shape that gains or loses a maximum switches role without a new interface being built.
        return measures() ? QAccessible::ProgressBar : QAccessibleWidget::role();
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The value interface is offered only while the shape measures.
        if (type == QAccessible::ValueInterface && measures())
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value && measures())
            return shape()->words();
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return shape()->value(); }
    // Screen readers cannot change the value; writes are ignored.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return shape()->maximum(); }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    FilledShape* shape() const { return static_cast<FilledShape*>(widget()); }
    // A maximum of zero or less marks a shape that is only drawn. setMeasure(0, 0, …) turns a
    // gauge back into a plain shape.
    bool measures() const { return shape()->maximum() > 0; }
};

QAccessibleInterface* gaugeInterface(const QString& className, QObject* object)
{
    // The factory matches the class name that Q_OBJECT reports, namespace included.
    if (className == QLatin1String("gui::FilledShape")) {
        if (auto* shape = qobject_cast<FilledShape*>(object))
            return new GaugeAccessible(shape);
    }
    return nullptr;
}

} // namespace

void installGaugeAccessibility()
{
    static bool installed = false;
    // std::exchange hands back the old flag, so only the first call installs the factory.
    if (!std::exchange(installed, true))
        QAccessible::installFactory(gaugeInterface);
}

FilledShape::FilledShape(QWidget* parent) : QWidget(parent)
{
    // paintEvent fills the whole rectangle, so the toolkit need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FilledShape::setFill(const QColor& fill)
{
    fill_ = fill;
    update();
}

void FilledShape::setBorder(const QColor& border)
{
    border_ = border;
    update();
}

void FilledShape::setMeasure(int value, int maximum, const QString& words)
{
    // A change of maximum alone sends no notice. The measure is not drawn, so no update() is
    // needed either.
    const bool changed = value != value_ || words != words_;
    value_ = value;
    maximum_ = maximum;
    words_ = words;
    // The event is built only while an accessibility client is listening.
    if (changed && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, value);
        QAccessible::updateAccessibility(&event);
    }
}

void FilledShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), fill_);
    if (border_.isValid()) {
        painter.setPen(border_);
        // Shrinking the rectangle by one keeps the border's right and bottom edges inside the
        // widget: on a 10×4 widget the border spans x 0..9 and y 0..3.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
}

void PictureBox::setPicture(const QImage& picture)
{
    picture_ = picture;
    update();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The picture is not scaled; whatever passes the widget's edges is clipped by the painter.
    painter.drawImage(QPoint(0, 0), picture_);
}

} // namespace gui
