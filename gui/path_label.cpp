/*
 * Draws a one-line folder path: setPath stores the whole path as both text and tooltip, and each
 * paint draws shownText, which cuts the middle of the path to fit the current contents width.
 */
#include "gui/path_label.h"

#include <QPainter>
#include <QStyle>

namespace gui {

PathLabel::PathLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void PathLabel::setPath(const QString& path)
{
    setText(path);
    setToolTip(path);
}

QString PathLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

void PathLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}

} // namespace gui
