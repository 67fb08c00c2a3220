#include "generator/run/run_context.h"

#include "generator/album/album_layout.h"
#include "generator/album/page_text.h"
#include "generator/album/photo_names.h"
#include "generator/jobs/job_sink.h"
#include "generator/jobs/pacing.h"
#include "generator/run/run_host.h"
#include "generator/web/page_file.h"

namespace generator {

void stopIfRequested(const RunHost& host)
{
    if (host.stopRequested())
        throw RunStopped{};
}

PhotoNames nextPhoto(RunContext& run, std::size_t index)
{
    run.host.refreshLiveOptions(run.settings);
    const AlbumSettings& s = run.settings;
    PhotoNames photo;
    photo.listed = s.photoFiles[index];
    photo.adjusted = adjustedName(photo.listed, s.upperCaseName, s.upperCaseExtension);
    photo.page = photoPageOf(s, index);
    return photo;
}

void launchAndPace(RunContext& run, LaunchPlace place, const PhotoNames& photo)
{
    stopIfRequested(run.host);
    const ResizeJob job = classicPhotoJob(run.settings, photo.listed, photo.adjusted);
    run.launcher.launchPicture(job, copyInFolder(job, launchPlace(place).subFolder));
    countLaunchedJob(run.counters, run.host);
    run.pacing.pauseAfterLaunch(run.host, pauseUnits(place, sourceFileSize(job.photo)));
}

void writeAlbumPage(RunContext& run, const std::string& path, const std::string& text)
{
    stopIfRequested(run.host);
    writePage(run.folders, path, text);
}

std::string ftpLink(bool wanted, const std::string& url, const std::string& adjusted, const char* caption, LinkEnd end)
{
    if (!wanted)
        return " ";
    return "<br><a href=\"" + withoutOuterBlanks(url) + nameForUrl(adjusted) + "\">" + caption + "</a>"
        + (end == LinkEnd::blank ? " " : "");
}

std::string withoutOuterBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

} // namespace generator
