#pragma once

#include "generator/web/picture_record.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace generator {

// The folders an album is written into, held open for the whole run. The web folder is
// opened once, following a link there (the user chose it); every folder inside it is opened
// relative to it without following a link. Pages and pictures are then written through
// these descriptors, so a sub-folder swapped for a link during the run receives nothing
// outside the album: what is written goes to the folder the run opened.
class AlbumFolders {
public:
    // webFolder as the settings hold it: "" or a folder text ending with the separator.
    explicit AlbumFolders(std::string webFolder);
    ~AlbumFolders();
    AlbumFolders(const AlbumFolders&) = delete;
    AlbumFolders& operator=(const AlbumFolders&) = delete;

    // Makes the web folder when missing and opens it; nothing happens once it is open.
    // GenerationError naming it when it cannot be made or opened.
    void open();

    // GenerationError, naming the folder, when a link or something other than a folder
    // stands at this name inside the web folder; a missing one is fine. Writes nothing.
    void refuseWhatIsNoFolder(const std::string& relative) const;
    // A folder inside the web folder ("mini", or "a/b"), made when missing, opened without
    // following a link at any of its steps; the same descriptor for the rest of the run.
    // Opens the web folder first when needed. GenerationError naming it when it cannot be.
    int folder(const std::string& relative);

    // Where a path under the web folder (webFolder + [relative folder + "/"] + name) is
    // written: the descriptor of its folder (opened as above) and the name in it.
    struct Place {
        int folder = -1;
        std::string name;
        std::string folderText; // the path's folder as the settings spell it, with its separator
        std::string relative;   // the path under the web folder
    };
    // GenerationError when the path is not under the web folder.
    Place place(const std::string& path);

    // The folders opened inside the web folder that no longer stand at their name (moved,
    // or swapped for a link): what was written into them is not where the pages look.
    // None when nothing was opened.
    std::vector<std::string> movedFolders() const;

    // A file the run has just written at this place: noted with its facts, for the record
    // of what the album holds.
    void noteWritten(const Place& place);
    void noteWritten(int folder, const std::string& name, const std::string& relative);
    struct Written {
        std::string relative;
        FileFacts facts;
    };
    const std::vector<Written>& written() const { return written_; }
    // The folders this run made (none stood there), parents first.
    const std::vector<std::string>& madeFolders() const { return made_; }

    // The web folder as the run opened it; -1 before open().
    int webDescriptor() const { return web_; }
    const std::string& webFolderText() const { return webFolder_; }
    // The web folder the run opened, as the system resolved it then (absolute, with its
    // separator): a link given as the web folder and retargeted later changes nothing of
    // where the album went. Empty before open() or when the system cannot tell.
    const std::string& openedFolder() const { return opened_folder_; }

private:
    std::string webFolder_;
    int web_ = -1;
    std::map<std::string, int> opened_; // relative folder text -> descriptor
    std::vector<Written> written_;
    std::vector<std::string> made_;
    std::string opened_folder_;
};

// Makes the folder, and those above it, when missing. GenerationError naming it when it
// cannot be made or something else stands there.
void makeFolder(const std::string& folder);

// The longest file name the folder takes (pathconf's NAME_MAX): for a folder still to be
// made, that of the nearest one above it that exists; 255 when the system does not say.
std::size_t folderNameLimit(const std::string& folder);

} // namespace generator
