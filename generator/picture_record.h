#pragma once

#include <cstdint>
#include <cstdio>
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

class PictureRecordWriter;

// The record an earlier run left of the album's pictures, by their path under the web
// folder.
class PictureRecord {
public:
    // Reads the record of the web folder; an unreadable or foreign file reads as empty,
    // so every picture is remade.
    static PictureRecord read(const std::string& webFolder);

    // True when the picture exists as it was written and was made from this photo, at
    // this size, under the current rules.
    bool upToDate(const std::string& webFolder, const std::string& picture, const std::string& photo, int size) const;

    // Passes a picture that was up to date on to the new record.
    void keep(const std::string& webFolder, const std::string& picture, PictureRecordWriter& into) const;

private:
    std::map<std::string, PictureSource> pictures_;
};

// The record a run leaves, written as its pictures are made (so a run of thousands of
// photos holds none of it in memory) into a hidden temporary file that replaces the old
// record when the run commits it; otherwise the temporary file is removed. A record that
// cannot be written is no failure: the next run remakes more.
class PictureRecordWriter {
public:
    explicit PictureRecordWriter(std::string webFolder);
    ~PictureRecordWriter();
    PictureRecordWriter(const PictureRecordWriter&) = delete;
    PictureRecordWriter& operator=(const PictureRecordWriter&) = delete;

    // Notes a picture just made from the photo as it was when its job started (source);
    // the picture's own facts are read now. A picture that cannot be looked at is left
    // out, and remade next time.
    void note(const std::string& picture, PictureSource source);
    void add(const std::string& relative, const PictureSource& source);
    void commit();

private:
    bool open();

    std::string webFolder_;
    std::string temp_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

// A photo as the record sees it now; false when it cannot be looked at.
bool photoSource(const std::string& photo, int size, PictureSource& source);

} // namespace generator
