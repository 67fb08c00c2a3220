/*
 * Prepares the desktop start: it tells a console run from a window run by the arguments, and it
 * guards the toolkit's start so that a missing display ends the program with a French message and
 * status 2 instead of an abort. guardDisplayStart must run before the application object is built,
 * and endDisplayGuard after. Between the two calls, every toolkit message is kept in gHeld.
 * endDisplayGuard puts the previous handler back and replays the held messages through it in their
 * original order.
 */
#include "gui/desktop_start.h"

#include "common/program_names.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace gui {

namespace {

// Holds its own copy of the category so that a context can be rebuilt for the replay.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

// The handler that was in place before the guard. When it is null, held messages are dropped at
// replay.
QtMessageHandler gPassOn = nullptr;
std::vector<HeldMessage> gHeld;

void holdDuringStart(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // A fatal message during start means the platform plugin failed. std::_Exit ends the program
    // at once with status 2, skipping destructors and atexit handlers.
    if (type == QtFatalMsg) {
        // The platform could not start (no display): nothing of the window can be shown.
        std::fprintf(stderr,
                     "%s : aucun affichage graphique n'est disponible (DISPLAY ou WAYLAND_DISPLAY absent, ou "
                     "serveur injoignable) : la fenêtre ne peut pas s'ouvrir.\n"
                     "Pour réaliser un album sans fenêtre : %s --photos RÉPERTOIRE --web RÉPERTOIRE ; "
                     "voir %s --help\n",
                     common::kAlbumProgram, common::kAlbumProgram, common::kAlbumProgram);
        std::fflush(stderr);
        std::_Exit(2);
    }
    // A null category is stored as empty.
    gHeld.push_back({type, QByteArray(context.category ? context.category : ""), text});
}

} // namespace

bool wantsConsoleRun(int argc, char** argv)
{
    // Starts at 1 to skip the program name. Single-dash toolkit options such as "-platform" never
    // match the two-dash test.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--", 2) == 0)
            return true;
    }
    return false;
}

void guardDisplayStart()
{
    gHeld.clear();
    gPassOn = qInstallMessageHandler(holdDuringStart);
}

void endDisplayGuard()
{
    qInstallMessageHandler(gPassOn);
    for (const HeldMessage& message : gHeld) {
        // The replayed context carries only the category; file, line and function are gone.
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        if (gPassOn)
            gPassOn(message.type, context, message.text);
    }
    gHeld.clear();
}

bool installFrenchTranslations(QCoreApplication& app)
{
    // The translator is parented to the application, so it lives as long as the application does.
    // When loading fails, it is deleted right away.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace gui
