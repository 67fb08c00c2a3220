/*
 * Turns a run's outcome into the French texts the window shows: the status of a complete album,
 * its count of checked pictures, the message for an incomplete one, a photo count and an estimate
 * of the time left. failedPhotoCount matches each listed photo, by its own name and by its
 * adjusted name, against the problem lines through namedIn's whole-name test, and its result feeds
 * incompleteMessage and failureText. The functions keep no state and may be called in any order.
 */
#include "gui/run_texts.h"

#include "gui/folder_lists.h"

#include "generator/album/album_settings.h"
#include "generator/album/photo_names.h"
#include "generator/run/run_machinery.h"

#include <QFileInfo>

#include <algorithm>

namespace gui {

namespace {

// An incomplete album's message names this many problems, then counts the others.
constexpr int kProblemsNamed = 5;

// A name counts where it stands whole: after a separator, a blank, a quote or the start,
// and before the end, a blank, a quote or punctuation ("a.jpg" is not named by "ba.jpg").
bool namedIn(const std::vector<std::string>& problems, const std::string& name)
{
    // Characters that may stand before a name; a name that starts the line also counts.
    const auto bound = [](char c) { return c == '/' || c == ' ' || c == '"' || c == '\'' || c == '\t'; };
    // After the name, punctuation that ends it in a message also counts, so "a.jpg:" and "a.jpg)"
    // match, while "a.jpg.bak" does not, since '.' is not among these characters.
    const auto closing = [&bound](char c) { return bound(c) || c == ':' || c == ',' || c == ';' || c == ')'; };
    for (const std::string& line : problems) {
        // Every occurrence is tried, stepping one past the last, so "ba.jpg" early in a line does
        // not hide a whole "/x/a.jpg" later in the same line.
        for (std::size_t at = line.find(name); at != std::string::npos; at = line.find(name, at + 1)) {
            const std::size_t end = at + name.size();
            if ((at == 0 || bound(line[at - 1])) && (end == line.size() || closing(line[end])))
                return true;
        }
    }
    return false;
}

} // namespace

QString completeStatus(const generator::RunOutcome& outcome, int photos)
{
    // The folder is the entry page's parent directory, given as an absolute path.
    const QString folder = QFileInfo(fromNative(outcome.entryPage)).absolutePath();
    const QString checked = photos == 1 ? QStringLiteral("1 photo vérifiée")
                                        : QStringLiteral("%1 photos vérifiées").arg(photos);
    return QStringLiteral("album terminé : %1 ; il est dans « %2 »").arg(checked, folder);
}

QString checkedPicturesText(const generator::RunOutcome& outcome)
{
    // Miniatures and copies: a person counts photos, the check counts files.
    QString text = QStringLiteral("%1 images vérifiées (miniatures et copies)").arg(outcome.checkedPictures);
    // The up-to-date count is added only when it is above zero.
    if (outcome.upToDatePictures > 0)
        text += QStringLiteral(", dont %1 déjà à jour").arg(outcome.upToDatePictures);
    const std::string removed = generator::removedFilesText(outcome.removed);
    // The separator is added only when the removal text is not empty.
    if (!removed.empty())
        text += QStringLiteral(" ; ") + QString::fromStdString(removed);
    return text;
}

QString failureText(int failedPhotos, int problems)
{
    // When no problem names a photo, the problems themselves are counted: failureText(0, 3) gives
    // "3 problèmes".
    if (failedPhotos == 0)
        return problems == 1 ? QStringLiteral("1 problème") : QStringLiteral("%1 problèmes").arg(problems);
    return failedPhotos == 1 ? QStringLiteral("1 photo en échec")
                             : QStringLiteral("%1 photos en échec").arg(failedPhotos);
}

int failedPhotoCount(const std::vector<std::string>& problems, const generator::AlbumSettings& settings)
{
    int failed = 0;
    // A photo counts once even when several lines name it, and a line naming two photos counts for
    // both; lines naming no listed photo add nothing.
    for (const std::string& photo : settings.photoFiles) {
        if (namedIn(problems, photo)
            || namedIn(problems, generator::adjustedName(photo, settings.upperCaseName, settings.upperCaseExtension)))
            ++failed;
    }
    return failed;
}

QString incompleteMessage(const generator::RunOutcome& outcome, int photos, int failedPhotos)
{
    const auto count = static_cast<qsizetype>(outcome.problems.size());
    QString message = QStringLiteral("L'album est incomplet : %1 sur %2.\n")
                          .arg(failureText(failedPhotos, static_cast<int>(count)))
                          .arg(photos);
    // Only the first kProblemsNamed lines are listed: with 8 problems, 5 are shown, followed by "…
    // et 3 autre(s)."
    for (qsizetype i = 0; i < std::min<qsizetype>(count, kProblemsNamed); ++i)
        message += QStringLiteral("\n") + QString::fromStdString(outcome.problems[std::size_t(i)]);
    if (count > kProblemsNamed)
        message += QStringLiteral("\n… et %1 autre(s).").arg(count - kProblemsNamed);
    // Printers' colours are what a person meets without knowing the words: say what to do.
    const bool printColours =
        std::any_of(outcome.problems.begin(), outcome.problems.end(), [](const std::string& line) {
            // Either word in any line adds the advice once, however many lines mention it.
            return line.find("YCCK") != std::string::npos || line.find("CMJN") != std::string::npos;
        });
    if (printColours)
        message += QStringLiteral("\n\nCMJN (CMYK) et YCCK sont des couleurs d'imprimerie, que les pages Web ne "
                                  "montrent pas : ouvrez ces photos dans un logiciel de retouche, enregistrez-les "
                                  "en RVB (sRGB), puis relancez la réalisation.");
    return message;
}

QString photoCountText(int photos)
{
    if (photos == 0)
        return QStringLiteral("aucune photo");
    return photos == 1 ? QStringLiteral("1 photo") : QStringLiteral("%1 photos").arg(photos);
}

QString timeLeftText(qint64 elapsedMs, int done, int total)
{
    // No estimate before the first photo is done, which also avoids dividing by zero, and none
    // once every photo is done.
    if (done <= 0 || total <= done)
        return {};
    // The pace so far is carried forward: 40 s for 4 of 10 photos gives 40 × 6 / 4 = 60 s left.
    const double seconds = double(elapsedMs) / 1000.0 * (total - done) / done;
    if (seconds < 60)
        return QStringLiteral("moins d'une minute restante");
    // Rounded to whole minutes: 80 s rounds to 1 and reads "environ 1 min restante", while 90 s
    // rounds to 2.
    const long long minutes = qRound64(seconds / 60);
    if (minutes < 2)
        return QStringLiteral("environ 1 min restante");
    if (minutes < 120)
        return QStringLiteral("environ %1 min restantes").arg(minutes);
    // From 120 rounded minutes on, hours are shown: 7200 s gives "environ 2 h restantes".
    return QStringLiteral("environ %1 h restantes").arg(qRound64(seconds / 3600));
}

} // namespace gui
