#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace generator {

// The rules by which the resizer makes a picture from a photo (filter, arithmetic,
// orientation, JPEG settings). Raised whenever a picture made from the same photo would
// come out different, so that reruns remake every picture made under older rules.
inline constexpr int kPictureRules = 2;

// The hidden file in the web folder that lets a rerun skip the pictures that are up to date.
inline constexpr const char* kPictureRecordFile = ".varnook-images";

// What a picture was made from: the photo's path (as a hash: the file may be published
// with the album, the photo folder's path stays private), size and modification time,
// the picture's longer side, and the picture file as it was written.
struct PictureSource {
    std::uint64_t photoPathHash = 0;
    std::uintmax_t photoBytes = 0;
    std::int64_t photoModified = 0; // nanoseconds
    int size = 0;
    std::uintmax_t pictureBytes = 0;
    std::int64_t pictureModified = 0;

    bool operator==(const PictureSource&) const = default;
};

// The record of one album's pictures, by their path under the web folder.
class PictureRecord {
public:
    // Reads the record of the web folder; an unreadable or foreign file reads as empty,
    // so every picture is remade.
    static PictureRecord read(const std::string& webFolder);

    // True when the picture exists as it was written and was made from this photo, at
    // this size, under the current rules.
    bool upToDate(const std::string& webFolder, const std::string& picture, const std::string& photo, int size) const;

    // Notes a picture just made from the photo as it was when its job started (source);
    // the picture's own facts are read now. A picture that cannot be looked at is left
    // out, and remade next time.
    void note(const std::string& webFolder, const std::string& picture, PictureSource source);
    // Keeps a picture that was up to date.
    void keep(const std::string& webFolder, const std::string& picture, const PictureRecord& from);

    // Writes the pictures noted or kept, replacing the file whole.
    void write(const std::string& webFolder) const;

    std::size_t size() const { return pictures_.size(); }

private:
    std::map<std::string, PictureSource> pictures_;
};

// A photo as the record sees it now; false when it cannot be looked at.
bool photoSource(const std::string& photo, int size, PictureSource& source);

} // namespace generator
