#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <fcntl.h>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace generator {

// The rules by which the resizer makes a picture from a photo (filter, arithmetic,
// orientation, JPEG settings). Raised whenever a picture made from the same photo would
// come out different, so that reruns remake every picture made under older rules.
inline constexpr int kPictureRules = 2;

// The hidden file in the web folder that lets a rerun skip the pictures that are up to date.
inline constexpr const char* kPictureRecordFile = ".varnook-images";

// The largest record read. One line is about 200 bytes (ten numbers and the picture's
// path), some 430 with a name of 255 bytes; 100,000 photos of up to six pictures each (the
// modern album's sizes) come to 600,000 lines, 260 MB at the longest. Past it the record is
// refused unread, and rebuilt by the run.
inline constexpr std::uintmax_t kPictureRecordCap = std::uintmax_t(256) << 20;
// As many lines as such an album needs, and then some: a record of short lines under the
// byte cap cannot hold more pictures in memory than this.
inline constexpr std::size_t kPictureRecordMaxPictures = 1'000'000;
// A line: ten numbers of at most 20 digits and a path under the web folder, which the
// system keeps under 4096 bytes.
inline constexpr std::size_t kPictureRecordMaxLine = 4096 + 256;

// What a picture was made from: the photo's path (as a hash: the file may be published
// with the album, the photo folder's path stays private), size, modification time, inode
// and change time (which every write moves, and which cannot be set back: a photo edited
// in place with its size and date kept still differs), the picture's longer side, and the
// picture file as its job wrote it, by the same facts.
struct FileFacts {
    std::uintmax_t bytes = 0;
    std::int64_t modified = 0; // nanoseconds
    std::uint64_t inode = 0;
    std::int64_t changed = 0; // nanoseconds

    bool operator==(const FileFacts&) const = default;
};

struct PictureSource {
    std::uint64_t photoPathHash = 0;
    FileFacts photo;
    int size = 0;
    FileFacts picture;

    bool operator==(const PictureSource&) const = default;
};

class PictureRecordWriter;

// One line of the record: a picture and what it was made from, another file the album
// wrote (a page, a stylesheet: its facts in source.picture) or a folder the album made.
struct RecordedEntry {
    enum class Kind { picture, file, folder };
    Kind kind = Kind::picture;
    std::string_view path; // under the web folder
    PictureSource source;
};

// The hash by which the record finds a path (stable from run to run and machine to machine).
std::uint64_t recordPathHash(std::string_view path);

// Hands on every entry of the record in the web folder (webFd: the run's open web folder),
// once the whole record is known sound; false, having handed on nothing, when there is no
// sound record to read.
bool readRecordEntries(int webFd, const std::string& webFolder, const std::function<void(const RecordedEntry&)>& each);

// The record an earlier run left of the album's pictures, by their path under the web
// folder.
class PictureRecord {
public:
    // Reads the record of the web folder (contents false: only looks at what stands in its
    // place). An unreadable or damaged file reads as empty, so every picture is remade. A
    // folder or another object in its place, or a record past the cap, also reads as empty,
    // and sets notice to a French line saying so. Never blocks, never reads more than the
    // cap, and holds one line at a time besides the pictures.
    static PictureRecord read(const std::string& webFolder, std::string& notice, bool contents = true);
    // The same through the web folder the run opened (webFolder names it in notices).
    static PictureRecord read(int webFd, const std::string& webFolder, std::string& notice, bool contents = true);

    // True when the picture exists as it was written and was made from this photo, at
    // this size, under the current rules.
    bool upToDate(const std::string& webFolder, const std::string& picture, const std::string& photo, int size) const;
    // The same, the picture's facts as the run read them through its own folders.
    bool upToDate(const std::string& webFolder, const std::string& picture, const FileFacts& pictureNow,
                  const std::string& photo, int size) const;

    // Passes a picture that was up to date on to the new record.
    void keep(const std::string& webFolder, const std::string& picture, PictureRecordWriter& into) const;

    std::size_t pictures() const { return pictures_.size(); }

private:
    // A picture by the hash of its path, which is all a lookup needs: the facts then name
    // the very file (inode and change time), so a second path of the same hash could never
    // pass for it. Sorted, one entry per picture, some 90 bytes each.
    struct Entry {
        std::uint64_t picture;
        PictureSource source;
    };
    const PictureSource* find(const std::string& relative) const;

    std::vector<Entry> pictures_;
};

// The record a run leaves, written as its pictures are made (so a run of thousands of
// photos holds none of it in memory) into a hidden temporary file that replaces the old
// record when the run commits it; otherwise the temporary file is removed. A record that
// cannot be written is no failure: the next run remakes more. A folder in the record's
// place is left alone (the run's record is then dropped); any other object there is
// replaced.
class PictureRecordWriter {
public:
    explicit PictureRecordWriter(std::string webFolder);
    ~PictureRecordWriter();
    PictureRecordWriter(const PictureRecordWriter&) = delete;
    PictureRecordWriter& operator=(const PictureRecordWriter&) = delete;

    // Notes a picture its job has just made from the photo as it was when the job started
    // (source); the picture's own facts are read now. A picture that cannot be looked at
    // is left out, and remade next time.
    void note(const std::string& picture, PictureSource source);
    // The same, source.picture read already through the run's own folders.
    void noteRead(const std::string& picture, const PictureSource& source);
    // Writes through the web folder the run opened, from the first line on.
    void useFolder(int webFd) { folder_ = webFd; }
    void add(const std::string& relative, const PictureSource& source);
    // Another file the album wrote (a page), by its facts; a folder the album made.
    void addFile(const std::string& relative, const FileFacts& facts);
    void addFolder(const std::string& relative);
    // An entry of an earlier record, passed on as it was.
    void add(const RecordedEntry& entry);
    // True when the record names this path already (checked once every entry is added).
    // The hashes of the paths named so far, sorted.
    std::vector<std::uint64_t> named() const;
    void commit();

private:
    bool open();

    std::string webFolder_;
    int folder_ = AT_FDCWD;
    std::string temp_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    std::vector<std::uint64_t> named_; // the hashes of the paths written
};

// The facts of the regular file at this name in the folder, never through a link; false
// for anything else or nothing.
bool fileFactsAt(int folder, const char* name, FileFacts& facts);

// A photo as the record sees it now; false when it cannot be looked at.
bool photoSource(const std::string& photo, int size, PictureSource& source);

} // namespace generator
