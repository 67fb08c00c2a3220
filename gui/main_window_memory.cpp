// What the window keeps from one session to the next: its choices, the recent albums, and
// the web folder the person chose, even when it goes away meanwhile.
#include "gui/main_window.h"

#include "gui/colour_chooser.h"
#include "gui/path_label.h"
#include "gui/run_report.h"

#include "generator/album/album_format.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace gui {

namespace {

// cleanPath removes a trailing separator and collapses "." and "..", so "/home/a/web/" becomes
// "/home/a/web"; saved and compared folders then match however they were written.
QString folderText(const QString& folder)
{
    return QDir::cleanPath(folder);
}

// Null for a word that matches no format, which both callers treat as nothing to restore.
const generator::AlbumFormat* formatNamed(const QString& word)
{
    return generator::albumFormatNamed(word.toStdString());
}

} // namespace

// Opens the remembered folders first, then restores the title, options and background, and ends
// with one status line naming every remembered folder that could not be opened.
void MainWindow::restoreChoices()
{
    // With no settings file nothing is restored and the start-up state stands.
    if (!remembered_.enabled())
        return;
    const RememberedChoices choices = remembered_.choices();
    QStringList gone;
    // A folder given on the command line wins over the remembered one.
    if (options_.photoFolder.isEmpty() && !choices.photoFolder.isEmpty()) {
        // A folder that is no longer a directory, or that the list refuses to open, is only
        // collected for the status line below.
        if (!QFileInfo(choices.photoFolder).isDir() || !photoFolders_->openFolder(choices.photoFolder))
            gone << choices.photoFolder;
    }
    if (!choices.webFolder.isEmpty()) {
        if (!QFileInfo(choices.webFolder).isDir() || !webFolders_->openFolder(choices.webFolder))
            gone << choices.webFolder;
    }
    if (!choices.title.isEmpty())
        report_->setTitlePreset(choices.title);
    restoreOptions(choices);
    restoreBackground(choices);
    // Two gone folders "/a" and "/b" give « /a », « /b » n'existe plus, because the join supplies
    // the inner quotes.
    if (!gone.isEmpty())
        showStatus(QStringLiteral("« %1 » n'existe plus : le dossier habituel est repris")
                       .arg(gone.join(QStringLiteral(" », « "))));
}

// formatChosen runs before the check boxes are restored, and any box that is disabled at that
// point keeps its current state instead of the saved one.
void MainWindow::restoreOptions(const RememberedChoices& choices)
{
    const auto formats = generator::albumFormats();
    const generator::AlbumFormat* format = formatNamed(choices.format);
    if (!format)
        return; // nothing saved yet
    // Finds the button by comparing addresses with albumFormats(), so formatNamed must return a
    // pointer into that same list.
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (&formats[i] == format)
            formats_->button(int(i))->setChecked(true);
    }
    formatChosen(*format);
    dateOrder_->setChecked(choices.dateOrder);
    // These are the same eight boxes that currentChoices saves, so a box added to one list must
    // also be added to the other.
    for (QAbstractButton* box : {linkToIndex_, authorLinks_, upperCaseName_, upperCaseExtension_, linkOriginal_,
                                 linkHighRes_, oneChoiceFrame_, downloadOriginals_}) {
        if (box->isEnabled())
            box->setChecked(choices.checked.contains(box->objectName()));
    }
    if (!choices.perFrame.isEmpty() && perFrameBox_->isEnabled())
        perFrameBox_->setText(choices.perFrame);
    // Recomputed after the boxes, because the count per frame applies only when the format has
    // choice frames and the one-frame box is unchecked.
    perFrameBox_->setEnabled(format->choiceFrames && !oneChoiceFrame_->isChecked());
    if (!choices.originalUrl.isEmpty())
        originalUrl_->setText(choices.originalUrl);
    if (!choices.highResUrl.isEmpty())
        highResUrl_->setText(choices.highResUrl);
    // The address is set even when empty, unlike the two URLs, which keep their current text when
    // nothing was saved.
    albumAddress_->setText(choices.address);
    // Each URL box follows its link box as just restored.
    originalUrl_->setEnabled(linkOriginal_->isChecked());
    highResUrl_->setEnabled(linkHighRes_->isChecked());
    // A saved index with no matching button leaves the current sound checked.
    if (QAbstractButton* sound = sounds_->button(choices.sound))
        sound->setChecked(true);
}

// Restores nothing unless the saved option exists and the colour has six characters; an unparsable
// colour still checks the option but stops before the colour and mode are set.
void MainWindow::restoreBackground(const RememberedChoices& choices)
{
    QAbstractButton* option = backgrounds_->button(choices.background);
    if (!option || choices.colour.size() != 6)
        return;
    option->setChecked(true);
    // For example, "FF8000" becomes "#FF8000".
    const QColor colour(QLatin1Char('#') + choices.colour);
    if (!colour.isValid())
        return;
    // The colour as it was mixed or chosen; the chooser is not opened for it.
    colourMixed(colour, choices.colour.toUpper());
    // A checked id of 5 selects image mode; any other id selects colour mode.
    backgroundMode_ = backgrounds_->checkedId() == 5 ? generator::BackgroundMode::image
                                                     : generator::BackgroundMode::colour;
    backgroundChosen_ = choices.backgroundChosen;
}

// Reads the widgets and fields as they stand into the form Remembered::saveChoices writes and
// restoreChoices reads back.
RememberedChoices MainWindow::currentChoices() const
{
    RememberedChoices choices;
    choices.photoFolder = folderText(photoFolder_);
    // Saved only when webChosen_ is set; otherwise the web folder is saved empty, and
    // restoreChoices then skips it.
    choices.webFolder = webChosen_ ? folderText(webFolder_) : QString();
    choices.title = report_->titlePreset();
    choices.format = QString::fromLatin1(generator::albumFormat(pageFormat_).option);
    choices.dateOrder = dateOrder_->isChecked();
    for (const QAbstractButton* box : {linkToIndex_, authorLinks_, upperCaseName_, upperCaseExtension_, linkOriginal_,
                                       linkHighRes_, oneChoiceFrame_, downloadOriginals_}) {
        if (box->isChecked())
            choices.checked << box->objectName();
    }
    // Saved even when the box is disabled; restoreOptions writes it back only into an enabled box.
    choices.perFrame = perFrameBox_->text();
    choices.originalUrl = originalUrl_->text();
    choices.highResUrl = highResUrl_->text();
    choices.address = albumAddress_->text();
    choices.sound = sounds_->checkedId();
    choices.background = backgrounds_->checkedId();
    choices.colour = backgroundColour_;
    choices.backgroundChosen = backgroundChosen_;
    return choices;
}

void MainWindow::rememberAlbum()
{
    // An album that exists now, complete or not; a cancelled or refused run made none.
    const QString& entry = report_->albumEntry();
    // With an empty entry, or one that is missing on disk, the recent list is left unchanged.
    if (entry.isEmpty() || !QFileInfo::exists(entry))
        return;
    remembered_.addRecentAlbum({report_->titlePreset(), folderText(photoFolder_), folderText(webFolder_),
                                QString::fromLatin1(generator::albumFormat(pageFormat_).option), entry});
}

void MainWindow::showRecentAlbums()
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("recentMenu"));
    const std::vector<RecentAlbum> albums = remembered_.recentAlbums();
    for (const RecentAlbum& album : albums) {
        // An album without a title still gets a readable menu entry.
        const QString title = album.title.isEmpty() ? QStringLiteral("(sans titre)") : album.title;
        QAction* action = menu.addAction(QStringLiteral("%1 — %2").arg(title, album.webFolder));
        // The album is captured by value, so the action keeps its own copy after the albums vector
        // is gone.
        connect(action, &QAction::triggered, this, [this, album] { openRecentAlbum(album); });
    }
    if (albums.empty())
        menu.addAction(QStringLiteral("aucun album récent"))->setEnabled(false);
    // exec blocks until an entry is chosen or the menu closes; the menu opens just below the
    // Récents button.
    menu.exec(recentButton_->mapToGlobal(QPoint(0, recentButton_->height())));
}

// Refuses when the photo folder is gone. If only the web folder is gone, it is still marked as
// chosen so the next run can make it again.
void MainWindow::openRecentAlbum(const RecentAlbum& album)
{
    if (!QFileInfo(album.photoFolder).isDir()) {
        showStatus(QStringLiteral("le dossier des photos « %1 » n'existe plus").arg(album.photoFolder));
        return;
    }
    photoFolders_->openFolder(album.photoFolder);
    if (QFileInfo(album.webFolder).isDir()) {
        webFolders_->openFolder(album.webFolder);
    } else {
        // Gone: chosen all the same, and made again by the next run (which asks first).
        webChosen_ = true;
        webFolder_ = withTrailingSeparator(album.webFolder);
        webFolderLabel_->setPath(webFolder_);
    }
    report_->setTitlePreset(album.title);
    // An unknown format word leaves the current format; otherwise the format is selected the same
    // way as in restoreOptions.
    if (const generator::AlbumFormat* format = formatNamed(album.format)) {
        const auto formats = generator::albumFormats();
        for (std::size_t i = 0; i < formats.size(); ++i) {
            if (&formats[i] == format)
                formats_->button(int(i))->setChecked(true);
        }
        formatChosen(*format);
    }
    // Passes an empty path when the album's entry page no longer exists.
    report_->showAlbum(QFileInfo::exists(album.entryPage) ? album.entryPage : QString());
    showStatus(QFileInfo(album.webFolder).isDir()
                   ? QStringLiteral("album « %1 » : « Lancer » le refait").arg(album.title)
                   : QStringLiteral("album « %1 » : son dossier n'existe plus, « Lancer » le refait").arg(album.title));
}

void MainWindow::makeNewFolder()
{
    // Uses shownFolder() as the parent when folder() is empty.
    const QString parent = webFolders_->folder().isEmpty() ? webFolders_->shownFolder() : webFolders_->folder();
    QInputDialog box(this);
    box.setObjectName(QStringLiteral("newFolderBox"));
    box.setWindowTitle(QStringLiteral("Nouveau dossier"));
    box.setLabelText(QStringLiteral("Nom du nouveau dossier, dans « %1 » :").arg(parent));
    box.setTextValue(QStringLiteral("Nouvel album"));
    if (box.exec() != QDialog::Accepted)
        return;
    const QString name = box.textValue().trimmed();
    // Rejects names that are empty after trimming, "." and "..", and any name containing "/", so
    // the folder made is always a direct child of parent.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/'))) {
        showStatus(QStringLiteral("« %1 » ne peut pas être un nom de dossier").arg(name));
        return;
    }
    const QString made = QDir(parent).filePath(name);
    if (QFileInfo::exists(made) || !QDir(parent).mkdir(name)) {
        // The existence check is repeated so that a clash is reported as such instead of as a
        // mkdir failure.
        showStatus(QFileInfo::exists(made) ? QStringLiteral("« %1 » existe déjà").arg(made)
                                           : QStringLiteral("impossible de créer « %1 »").arg(made));
        return;
    }
    webFolders_->openFolder(made);
}

void MainWindow::webFolderGone(const QString& folder)
{
    // The chosen folder stays chosen: the next run makes it again, after asking.
    if (webChosen_ && folderText(webFolder_) == folder)
        showStatus(QStringLiteral("le dossier « %1 » a disparu : la prochaine réalisation le refera").arg(folder));
}

bool MainWindow::missingWebFolderMayBeMade()
{
    // Returns true without asking when the web folder was not chosen or still exists; otherwise
    // the answer decides.
    if (!webChosen_ || QFileInfo(webFolder_).isDir())
        return true;
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    QStringLiteral("Le répertoire Web « %1 » n'existe plus.\n\nLe refaire pour y écrire l'album ?")
                        .arg(folderText(webFolder_)),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("missingWebFolderQuestion"));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Refaire le dossier"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Non"));
    // Yes is the default, so pressing Enter agrees to make the folder again.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

} // namespace gui
