#include "gui/window_placement.h"

#include <algorithm>

namespace gui {

namespace {

// Below this the form cannot be scrolled usefully; a screen smaller still is not served.
constexpr int kSmallestClient = 160;

int fitted(int wanted, int room)
{
    return std::max(std::min(wanted, room), std::min(wanted, kSmallestClient));
}

} // namespace

WindowPlacement placeWindow(const QRect& screen, const QRect& available, QSize client, QMargins frame)
{
    const auto outerOf = [&frame](QSize inner) {
        return QSize(inner.width() + frame.left() + frame.right(), inner.height() + frame.top() + frame.bottom());
    };
    QSize outer = outerOf(client);
    const QPoint centred(screen.x() + (screen.width() - outer.width()) / 2,
                         screen.y() + (screen.height() - outer.height()) / 2);
    if (available.isEmpty() || available.contains(QRect(centred, outer)))
        return {centred, client};

    client = QSize(fitted(client.width(), available.width() - frame.left() - frame.right()),
                   fitted(client.height(), available.height() - frame.top() - frame.bottom()));
    outer = outerOf(client);
    // As near the centre as the available area allows; its top-left corner wins when the
    // window is still larger, so the title bar stays reachable.
    const int left = std::max(available.left(), std::min(centred.x(), available.right() + 1 - outer.width()));
    const int top = std::max(available.top(), std::min(centred.y(), available.bottom() + 1 - outer.height()));
    return {QPoint(left, top), client};
}

} // namespace gui
