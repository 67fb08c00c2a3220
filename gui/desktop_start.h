#pragma once

class QCoreApplication;

namespace gui {

// True when the command line asks for the console run: an argument beginning with "--".
// Qt's own options begin with one dash and stay with the window.
bool wantsConsoleRun(int argc, char** argv);

// Around the construction of the application object: a display that cannot be reached
// ends the program with a French message pointing to the console run and status 2,
// instead of the toolkit's abort. Messages the toolkit gives meanwhile are held and
// passed on once the display is there.
void guardDisplayStart();
void endDisplayGuard();

// Qt's own French texts (standard buttons and dialogs); false when they are not installed.
bool installFrenchTranslations(QCoreApplication& app);

} // namespace gui
