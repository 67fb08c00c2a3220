/*
 * Keeps only the problems with a run's pictures, grouped by the photo's listed name: unstarted or
 * failed jobs, missing or empty copies, and the album's own files. checked_ counts every copy
 * looked at, failed or not. takeProblems hands out lines in photo-list order, then leftover names,
 * then other problems, emptying the store.
 */
#include "generator/run/picture_check.h"

#include "generator/album/album_layout.h"
#include "generator/album/generation_error.h"
#include "generator/jobs/job_failure.h"
#include "generator/web/album_folders.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

namespace generator {

namespace {

std::string problemLine(const std::string& photo, const std::vector<std::string>& reasons)
{
    std::string text = photo + " :";
    for (std::size_t i = 0; i < reasons.size(); ++i)
        text += (i == 0 ? " " : " ; ") + reasons[i];
    return text;
}

} // namespace

void PictureCheck::photoFailed(const ResizeJob& job, const std::string& reason)
{
    checked_ += static_cast<int>(job.copies.size());
    note(job.photo, reason);
}

void PictureCheck::jobEnded(const ResizeJob& job, const SpawnLauncher::Job& process)
{
    // A timed-out or failed process marks all its copies failed without looking at them, even when
    // an older picture is in place.
    if (process.timedOut || process.exitStatus != 0) {
        photoFailed(job, jobFailure(process));
        return;
    }
    checkCopies(job);
}

void PictureCheck::checkCopies(const ResizeJob& job)
{
    for (const ResizeCopy& copy : job.copies) {
        ++checked_;
        const std::string trouble = pictureTrouble(copy.folder, copy.name);
        if (!trouble.empty())
            note(job.photo, trouble + " (" + copy.folder + kSeparator + copy.name + ")");
    }
}

void PictureCheck::checkAlbumFile(const std::string& name)
{
    ++checked_;
    const std::string trouble = pictureTrouble({}, name);
    if (!trouble.empty())
        others_.push_back(name + " : " + trouble);
}

std::vector<std::string> PictureCheck::takeProblems()
{
    std::vector<std::string> lines;
    for (const std::string& listed : settings_.photoFiles) {
        const auto found = failed_.find(listed);
        if (found == failed_.end())
            continue;
        lines.push_back(problemLine(found->first, found->second));
        // Erased when matched, so the next loop lists only names absent from the photo list, in
        // the map's order.
        failed_.erase(found);
    }
    for (const auto& [name, reasons] : failed_)
        lines.push_back(problemLine(name, reasons));
    failed_.clear();
    lines.insert(lines.end(), others_.begin(), others_.end());
    others_.clear();
    return lines;
}

std::string PictureCheck::pictureTrouble(const std::string& folder, const std::string& name)
{
    try {
        struct stat info {};
        // AT_SYMLINK_NOFOLLOW makes a symlink count as missing, as does anything that is not a
        // regular file.
        if (::fstatat(folders_.folder(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            return "image manquante";
        if (info.st_size == 0)
            return "image vide";
        return {};
    } catch (const GenerationError&) {
        // A subfolder that cannot be opened also counts as a missing picture.
        return "image manquante";
    }
}

void PictureCheck::note(const std::string& photo, const std::string& reason)
{
    const std::string& folder = settings_.photoFolder;
    // A photo path starting with the photo folder is trimmed to its listed name: "photos/a.jpg"
    // with folder "photos/" keys as "a.jpg".
    const std::string name =
        !folder.empty() && photo.compare(0, folder.size(), folder) == 0 ? photo.substr(folder.size()) : photo;
    std::vector<std::string>& reasons = failed_[name];
    if (std::find(reasons.begin(), reasons.end(), reason) == reasons.end())
        reasons.push_back(reason);
}

} // namespace generator
