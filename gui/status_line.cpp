#include "gui/status_line.h"

#include <QLabel>
#include <QPalette>

namespace gui {

namespace {

const QColor kReportText(0x9C, 0x00, 0x00);
const QColor kSuccessText(0x00, 0x50, 0x00);

} // namespace

void StatusLine::show(const QString& text, Tone tone, const QString& details)
{
    label_->setText(text);
    // A long folder name may not fit the two lines of the status: the tooltip has it whole.
    label_->setToolTip(details.isEmpty() ? text : text + QLatin1Char('\n') + details);
    label_->setAccessibleDescription(details);
    QPalette palette = label_->palette();
    const QColor colour = tone == Tone::success ? kSuccessText : kReportText;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::WindowText, colour);
    label_->setPalette(palette);
}

void StatusLine::clear()
{
    label_->clear();
    label_->setToolTip(QString());
    label_->setAccessibleDescription(QString());
}

QString StatusLine::text() const
{
    return label_->text();
}

} // namespace gui
