#include "gui/desktop_start.h"
#include "gui/main_window.h"
#include "gui/thumbnails.h"

#include "common/program_names.h"
#include "headless/headless.h"

#include "generator/jobs/stop_signals.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    // Options beginning with "--" make one album on the console, without any window.
    if (gui::wantsConsoleRun(argc, argv))
        return headless::headlessMain(argc, argv);

    // A file-size limit fails the write (EFBIG) and the run reports it, instead of the
    // limit killing the window in the middle of a page.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    gui::guardDisplayStart();
    QApplication app(argc, argv);
    gui::endDisplayGuard();

    // Qt has taken its own options (-platform, -style, -reverse...); what is left is the
    // photo folder, as a file manager's "open with" gives it.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() > 1 || (!arguments.isEmpty() && arguments.first().startsWith(QLatin1Char('-')))) {
        const QString reason = arguments.size() > 1 ? QStringLiteral("un seul dossier de photos peut être donné")
                                                    : QStringLiteral("option inconnue « %1 »").arg(arguments.first());
        std::fprintf(stderr,
                     "%s : %s\nUsage : %s [DOSSIER_DES_PHOTOS] ; pour la réalisation sans fenêtre, voir %s --help\n",
                     common::kAlbumProgram, qUtf8Printable(reason), common::kAlbumProgram, common::kAlbumProgram);
        return 2;
    }

    gui::installFrenchTranslations(app);
    QGuiApplication::setDesktopFileName(QStringLiteral("varnook"));
    gui::MainWindowOptions options;
    options.settingsFile = gui::usualSettingsFile();
    options.thumbnailFolder = gui::usualThumbnailFolder();
    if (!arguments.isEmpty())
        options.photoFolder = arguments.first();
    gui::MainWindow window(std::move(options));
    // SIGINT, SIGTERM, SIGHUP: a run ends its jobs first (the window sees the signal as a
    // stop request); outside a run the window simply closes.
    generator::catchStopSignals();
    QSocketNotifier stopSignals(generator::stopSignalDescriptor(), QSocketNotifier::Read);
    QObject::connect(&stopSignals, &QSocketNotifier::activated, &window, [&] {
        generator::drainStopSignalDescriptor();
        if (!window.isRunning()) {
            window.close();
            QCoreApplication::quit();
        }
    });
    window.show();
    const int status = app.exec();
    generator::endByStopSignal();
    return status;
}
