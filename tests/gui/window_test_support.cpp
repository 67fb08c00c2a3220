/*
 * Helpers for window tests: options that point a window at the built programs and a shared
 * temporary Pictures folder, and readers of the colours a control shows.
 */
#include "window_test_support.h"

#include "gui/filled_shape.h"
#include "tests/support/process.h"

#include <QLineEdit>

namespace window_tests {

std::string builtProgramFolder()
{
    return fixtures::builtProgram("");
}

std::string testPicturesFolder()
{
    // Made on the first call and kept for the life of the process, so every window under test
    // shares one folder.
    static const fixtures::TempDir pictures;
    return pictures.path();
}

gui::MainWindowOptions testOptions()
{
    gui::MainWindowOptions options;
    options.programFolder = builtProgramFolder();
    options.picturesFolder = QString::fromStdString(testPicturesFolder());
    options.clockRate = [] { return std::numeric_limits<std::int32_t>::max(); };
    return options;
}

QColor textColourOf(const QWidget* widget)
{
    // A line edit draws its text in the Text role, while other widgets use WindowText.
    const QPalette::ColorRole role = qobject_cast<const QLineEdit*>(widget) ? QPalette::Text : QPalette::WindowText;
    return widget->palette().color(QPalette::Active, role);
}

QColor fillOf(const QWidget* widget)
{
    // A filled shape reports its own fill rather than a palette colour.
    if (auto* shape = qobject_cast<const gui::FilledShape*>(widget))
        return shape->fill();
    if (qobject_cast<const QLineEdit*>(widget))
        return widget->palette().color(QPalette::Base);
    return widget->palette().color(QPalette::Window);
}

} // namespace window_tests
