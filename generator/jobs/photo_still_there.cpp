/*
 * Checks, just before launch, that a job's photo still exists, is a regular file and opens for
 * reading. A photo failing the check goes to the failure callback with a French reason instead of
 * to the next step.
 */
#include "generator/jobs/photo_still_there.h"

#include "generator/album/generation_error.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace generator {

std::string photoTrouble(const std::string& photo)
{
    struct stat info {};
    if (::stat(photo.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return "photo disparue pendant la création";
        return "photo illisible : " + frenchReason(std::error_code(errno, std::generic_category()));
    }
    if (!S_ISREG(info.st_mode)) {
        // Any other non-regular type is described as a device.
        const char* now = S_ISFIFO(info.st_mode) ? "un tube nommé"
            : S_ISDIR(info.st_mode)              ? "un dossier"
            : S_ISSOCK(info.st_mode)             ? "une socket"
                                                 : "un périphérique";
        return std::string("n'est plus un fichier ordinaire (c'est maintenant ") + now + ")";
    }
    // O_NONBLOCK keeps the open from blocking should the path have become a FIFO since stat; the
    // descriptor only tests readability and is closed at once.
    const int fd = ::open(photo.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return "photo illisible : " + frenchReason(std::error_code(errno, std::generic_category()));
    ::close(fd);
    // An empty reason means the photo passed every check.
    return {};
}

void PhotoStillThere::launch(const ResizeJob& job)
{
    const std::string trouble = photoTrouble(job.photo);
    if (!trouble.empty()) {
        failed_(job, trouble);
        return;
    }
    next_.launch(job);
}

} // namespace generator
