/*
 * Builds the framed album's thumbnail column. choiceFrames fixes the photos per frame from the
 * rounded thumbnails-per-frame setting and a page split. The text functions then walk plan.photos
 * over frame k's range, from first(k) for count(k) photos. A run may write the opening and the
 * rest separately, while choiceFrameText joins them in one go. Each row opens a photo page in the
 * "frame2" frame, and the previous/next rows reload the "choix" column with a neighbouring frame.
 */
#include "generator/classic/choice_frames.h"

#include "generator/album/album_settings.h"
#include "generator/album/page_text.h"
#include "generator/classic/page_fragments.h"
#include "generator/run/album_plan.h"

#include <cmath>

namespace generator {

namespace {

// These are the bounds enforced by clampedThumbnailsPerFrame.
constexpr double kFewestPerFrame = 4;
constexpr double kMostPerFrame = 32;

std::string previousRow(int frame)
{
    return " <tr> <td><p align=\"center\"><a target= \"choix\"  href= \"" + choiceFrameName(frame)
        + "\" >précédentes</a> </td>    </tr>";
}

std::string nextRow(int frame)
{
    return " <tr> <td><p align=\"center\"><a target= \"choix\"  href= \"" + choiceFrameName(frame)
        + "\" >suivantes </a></td>    </tr>";
}

// The link goes to the photo's planned page under "jpeg/", and the image comes from kMiniaFolder.
// Both names pass through nameForUrl.
std::string rowText(const PlannedPhoto& photo, const PageFragments& f)
{
    return f.ChoiceCellOpen + nameForUrl(photo.page) + f.ChoiceImageOpen + folderLink(kMiniaFolder)
        + nameForUrl(photo.adjusted) + f.ChoiceCellClose;
}

} // namespace

std::size_t ChoiceFrames::count(int k, std::size_t photos) const
{
    // A single frame holds every photo, so frame numbers and the split are ignored.
    if (single)
        return photos;
    const bool last = k == frameCount() - 1;
    // Only the last frame may be short. A remainder of 0 means that frame is full too, so it gets
    // perFrame like the others.
    return static_cast<std::size_t>(last && split.remainder != 0 ? split.remainder : perFrame);
}

ChoiceFrames choiceFrames(const AlbumSettings& settings, std::size_t photos, bool single)
{
    ChoiceFrames frames;
    frames.single = single;
    // perFrame must be set before the split, which divides the photos by it.
    frames.perFrame = wholeThumbnailsPerFrame(settings.thumbnailsPerFrame);
    frames.split = splitIntoPages(static_cast<int>(photos), frames.perFrame);
    return frames;
}

std::string choiceFrameOpening(const AlbumSettings& settings, const PageFragments& f)
{
    return f.ChoiceHead + settings.backgroundColour + f.ChoiceTableOpen;
}

// The frames of several differ from the single one in their line ends: each row on a line
// of its own.
std::string choiceFrameRest(const AlbumPlan& plan, const PageFragments& f, const ChoiceFrames& frames, int k)
{
    std::string text;
    // A single frame is written as one run of text; several frames put each row on a CRLF-started
    // line.
    const std::string lineEnd = frames.single ? "" : "\r\n";
    // The first frame has no "précédentes" row and the last has no "suivantes" row, so the chain
    // ends at both sides.
    if (!frames.single && k != 0)
        text += lineEnd + previousRow(k - 1);
    const std::size_t first = frames.first(k);
    for (std::size_t i = first; i < first + frames.count(k, plan.photos.size()); ++i)
        text += lineEnd + rowText(plan.photos[i], f);
    if (!frames.single && k != frames.frameCount() - 1)
        text += lineEnd + nextRow(k + 1);
    return text + lineEnd + f.ChoiceEnd;
}

std::string choiceFrameText(const AlbumPlan& plan, const AlbumSettings& settings, const PageFragments& f,
                            const ChoiceFrames& frames, int k)
{
    return choiceFrameOpening(settings, f) + choiceFrameRest(plan, f, frames, k);
}

double clampedThumbnailsPerFrame(double thumbnailsPerFrame)
{
    // Every comparison with NaN is false, so NaN is checked explicitly and sent to the minimum, 4.
    if (std::isnan(thumbnailsPerFrame) || thumbnailsPerFrame < kFewestPerFrame)
        return kFewestPerFrame;
    if (thumbnailsPerFrame > kMostPerFrame)
        return kMostPerFrame;
    return thumbnailsPerFrame;
}

int wholeThumbnailsPerFrame(double thumbnailsPerFrame)
{
    const double value = clampedThumbnailsPerFrame(thumbnailsPerFrame);
    const double below = std::floor(value);
    const double fraction = value - below;
    double whole = below;
    // Halves round to even: 4.5 gives 4, 5.5 gives 6, and 4.6 gives 5. fmod(below, 2) != 0 means
    // below is odd.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0))
        whole = below + 1;
    return static_cast<int>(whole);
}

} // namespace generator
