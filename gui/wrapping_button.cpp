/*
 * Paints a checkbox or radio button whose label can wrap: the style's indicator first, then the
 * label word-wrapped in the style's contents rectangle, then a focus frame fitted to the wrapped
 * text.
 */
#include "gui/wrapping_button.h"

#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include <type_traits>

namespace gui {

template <class Button>
void WrappingButton<Button>::paintEvent(QPaintEvent*)
{
    constexpr bool radio = std::is_same_v<Button, QRadioButton>;
    QStylePainter painter(this);
    QStyleOptionButton option;
    this->initStyleOption(&option);

    QStyleOptionButton indicator = option;
    indicator.rect = this->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, this);
    painter.drawPrimitive(radio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, indicator);

    // With no label only the indicator is drawn, and no focus frame either.
    if (option.text.isEmpty())
        return;
    const QRect contents = this->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, this);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
    painter.drawItemText(contents, flags, option.palette, this->isEnabled(), option.text, QPalette::WindowText);

    if (this->hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The frame hugs the text as drawn, widened one pixel on each side, and is intersected
        // with the widget so it never passes its edge.
        focus.rect = painter.boundingRect(contents, flags, option.text).adjusted(-1, 0, 1, 0) & this->rect();
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

// The member definitions live in this file, so both button kinds are instantiated here.
template class WrappingButton<QCheckBox>;
template class WrappingButton<QRadioButton>;

} // namespace gui
