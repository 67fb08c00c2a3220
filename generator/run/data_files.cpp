/*
 * Copies the program's data files into the web folder under the album's names, and reads program
 * files whole. Each std::system_error becomes a GenerationError whose French message names the
 * path at fault.
 */
#include "generator/run/data_files.h"

#include "common/atomic_file.h"
#include "generator/album/album_layout.h"
#include "generator/album/generation_error.h"
#include "generator/run/run_context.h"
#include "generator/web/page_file.h"

#include <system_error>

namespace generator {

namespace {

void copyDataFile(RunContext& run, const char* dataName, const char* albumName)
{
    // Checked before reading, so a stop request leaves this file unwritten.
    stopIfRequested(run.host);
    const std::string from = run.settings.programFolder + dataName;
    const std::string to = run.settings.webFolder + albumName;
    // Read and write apart, so the message names the file at fault.
    const std::string content = readProgramFile(from);
    try {
        // Written through run.folders, the run's open folders, rather than by path alone.
        writeAlbumFile(run.folders, to, content);
    } catch (const std::system_error& error) {
        throw GenerationError("impossible d'écrire « " + to + " » : " + frenchReason(error.code()));
    }
}

} // namespace

void copyBackgroundPicture(RunContext& run)
{
    copyDataFile(run, kBackgroundData, kBackgroundFile);
}

void copyIndexPage(RunContext& run)
{
    copyDataFile(run, kIndexData, kIndexFile);
}

std::string readProgramFile(const std::string& path)
{
    try {
        return common::readWholeFile(path);
    } catch (const std::system_error& error) {
        throw GenerationError("impossible de lire le fichier du programme « " + path
                              + " » : " + frenchReason(error.code()));
    }
}

} // namespace generator
