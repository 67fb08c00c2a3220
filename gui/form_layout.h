#pragma once

#include "gui/control_table.h"

#include <QRect>
#include <QSize>

#include <span>
#include <utility>
#include <vector>

class QWidget;

namespace gui {

// Places the main window's controls for the room the window has. At the starting size
// every control stands where the control table puts it, with the photo list in a column
// of its own at the right. More room goes to the photo list (width and height) and to the
// two folder lists (height); less height is taken from the folder lists, down to a floor,
// and what stands below them moves up, kept clear of the background column. Below the
// smallest size the form keeps that size (its scroll area scrolls).
class FormLayout {
public:
    static constexpr int kTableWidth = 714; // the control table's client area
    static constexpr int kTableHeight = 588;
    static constexpr int kPhotoColumn = 240; // the photo list's column at the starting size
    // Room for a small picture and a dozen letters of a name beside it.
    static constexpr int kSmallestPhotoColumn = 160;
    static constexpr int kFolderListShrink = 100; // the folder lists keep 86 pixels at least

    // The controls of rows, as buildControls made them (only those directly on the form
    // move; a frame's buttons move with it); the photo list and its count head the column.
    FormLayout(std::span<const ControlRow> rows, const ControlMap& controls, QWidget* photoCount, QWidget* photoList);

    static QSize startSize() { return {kTableWidth + kPhotoColumn, kTableHeight}; }
    static QSize smallestSize() { return {kTableWidth + kSmallestPhotoColumn, kTableHeight - kFolderListShrink}; }

    void place(QSize room) const;

private:
    QRect placeOf(QWidget* widget, QRect table, int extraHeight) const;

    std::vector<std::pair<QWidget*, QRect>> places_;
    std::vector<QWidget*> folderLists_;
    QWidget* photoCount_;
    QWidget* photoList_;
};

} // namespace gui
