/*
 * Lays out the form's controls for a given room. The constructor records each control placed
 * directly on the form with its table rectangle, and notes which are folder lists. place() then
 * works from the height difference between the room and the control table: folder lists stretch by
 * it, and controls below them on the left shift by it. The photo count and photo list fill the
 * column right of the table.
 */
#include "gui/form_layout.h"

#include "gui/control_table.h"

#include <QWidget>

#include <algorithm>

namespace gui {

namespace {

constexpr int kMargin = 8;
// The folder lists end here; what lies below them on the left follows their height.
constexpr int kFolderListsBottom = 250;
// The format and background column: nothing that moves up may reach into it.
constexpr int kRightColumn = 480;
constexpr int kBackgroundLeft = 512;
constexpr int kBackgroundBottom = 497;
constexpr int kCountHeight = 17;

bool isFolderList(const ControlRow& row)
{
    return row.kind == ControlKind::folderList;
}

} // namespace

FormLayout::FormLayout(std::span<const ControlRow> rows, const ControlMap& controls, QWidget* photoCount,
                       QWidget* photoList)
    : photoCount_(photoCount), photoList_(photoList)
{
    for (const ControlRow& row : rows) {
        QWidget* widget = controls.value(QString::fromLatin1(row.name));
        // Frame contents move with their frame, and the count and list are placed by place()
        // itself, so none of them is recorded.
        if (!widget || row.container || widget == photoCount || widget == photoList)
            continue;
        if (isFolderList(row))
            folderLists_.push_back(widget);
        places_.emplace_back(widget, QRect(row.x, row.y, row.width, row.height));
    }
}

QRect FormLayout::placeOf(QWidget* widget, QRect table, int extraHeight) const
{
    if (std::find(folderLists_.begin(), folderLists_.end(), widget) != folderLists_.end()) {
        table.setHeight(table.height() + extraHeight);
        return table;
    }
    // The right column and everything above the folder lists' bottom keep their table place.
    if (table.x() >= kRightColumn || table.y() < kFolderListsBottom)
        return table;
    table.translate(0, extraHeight);
    // Moved up beside the background column: it ends before it.
    if (table.top() <= kBackgroundBottom && table.right() >= kBackgroundLeft - kMargin)
        table.setRight(kBackgroundLeft - kMargin - 1);
    return table;
}

void FormLayout::place(QSize room) const
{
    room = room.expandedTo(smallestSize());
    // Negative when the room is shorter than the table, down to -kFolderListShrink after
    // expandedTo.
    const int extraHeight = room.height() - kTableHeight;
    for (const auto& [widget, table] : places_)
        widget->setGeometry(placeOf(widget, table, extraHeight));
    const int column = kTableWidth;
    const int width = room.width() - column - kMargin;
    photoCount_->setGeometry(column, kMargin, width, kCountHeight);
    const int listTop = kMargin + kCountHeight + 4;
    photoList_->setGeometry(column, listTop, width, room.height() - listTop - kMargin);
}

} // namespace gui
