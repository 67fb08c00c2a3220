// varnook-clip: what the album holds of one clip, started by varnook like brunsk.
//
//   varnook-clip [--hevc] CLIP SECONDS VIDEO|- SIZE OUTPUT [SIZE OUTPUT]...
//
// A frame SECONDS into the clip (upright, as ffmpeg turns a rotated phone clip) is resized
// by brunsk, beside this program, to each SIZE; then, unless VIDEO is "-", the clip's first
// video and audio streams are copied, never re-encoded, into VIDEO (an MP4 with its index
// first, so a browser starts playing before the end has come). Every file is written under
// a temporary name and renamed once whole. Exit status 0 when everything was made, else 1
// with one French line on the error output.
#include "common/atomic_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::vector<std::string> temporaries;

void removeTemporaries()
{
    for (const std::string& path : temporaries)
        ::unlink(path.c_str());
}

void onStop(int signal)
{
    for (const std::string& path : temporaries)
        ::unlink(path.c_str());
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

[[noreturn]] void fail(const std::string& reason)
{
    removeTemporaries();
    std::fprintf(stderr, "varnook-clip: %s\n", reason.c_str());
    std::exit(1);
}

// The status of the program run to its end (output and error output discarded unless
// `keepErrors`); -1 when it could not be started.
int run(const std::vector<std::string>& arguments, bool keepErrors = false)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (!keepErrors)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = arguments[0].find('/') == std::string::npos
        ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
        : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string extensionOf(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension;
}

// A temporary file beside `path`, created empty; its name is kept for removal.
std::string temporaryBeside(const std::string& path)
{
    std::string temporary;
    const int fd = common::createTemporaryFile(AT_FDCWD, folderOf(path), temporary);
    if (fd < 0)
        fail(std::string("impossible d'\xC3\xA9")
             + "crire dans le dossier de la vid\xC3\xA9o : " + std::strerror(errno));
    ::close(fd);
    temporaries.push_back(temporary);
    return temporary;
}

void poster(const std::string& clip, const std::string& seconds, const std::string& brunsk,
            const std::vector<std::string>& copies)
{
    const std::string frame = temporaryBeside(copies[1]);
    // -ss before -i: the nearest key frame is sought, not every frame decoded up to it.
    const int status = run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-ss", seconds, "-i", clip, "-frames:v", "1",
                            "-an", "-sn", "-dn", "-f", "image2", "-c:v", "png", frame});
    if (status < 0)
        fail("ffmpeg introuvable : installez le paquet ffmpeg");
    struct stat made {};
    if (status != 0 || ::stat(frame.c_str(), &made) != 0 || made.st_size == 0)
        fail("vid\xC3\xA9o illisible : ffmpeg n'en tire aucune image");
    std::vector<std::string> arguments = {brunsk, "--sequential"};
    for (std::size_t i = 0; i < copies.size(); i += 2) {
        arguments.push_back(copies[i]);
        if (i == 0)
            arguments.push_back(frame);
        arguments.push_back(copies[i + 1]);
    }
    // brunsk says on the error output which copy failed and why.
    if (run(arguments, true) != 0)
        fail("l'image de la vid\xC3\xA9o n'a pas pu \xC3\xAAtre r\xC3\xA9"
             "duite");
}

void copyClip(const std::string& clip, const std::string& video, bool hevc)
{
    const std::string temporary = temporaryBeside(video);
    std::vector<std::string> arguments = {"ffmpeg", "-nostdin", "-v",     "error", "-y",   "-i",  clip, "-map",
                                          "0:v:0",  "-map",     "0:a:0?", "-c",    "copy", "-sn", "-dn"};
    const std::string extension = extensionOf(video);
    if (extension == "mp4") {
        // HEVC is tagged as the players that take it expect; the index goes first.
        if (hevc)
            arguments.insert(arguments.end(), {"-tag:v", "hvc1"});
        arguments.insert(arguments.end(), {"-movflags", "+faststart", "-f", "mp4"});
    } else if (extension == "webm") {
        arguments.insert(arguments.end(), {"-f", "webm"});
    } else {
        arguments.insert(arguments.end(),
                         {"-f",
                          extension == "mkv"       ? "matroska"
                              : extension == "mov" ? "mov"
                                                   : extension});
    }
    arguments.push_back(temporary);
    if (run(arguments) != 0)
        fail("vid\xC3\xA9o illisible : ffmpeg ne peut pas la recopier");
    if (::rename(temporary.c_str(), video.c_str()) != 0)
        fail(std::string("impossible d'enregistrer la vid\xC3\xA9o : ") + std::strerror(errno));
    temporaries.pop_back();
}

} // namespace

int main(int argc, char** argv)
{
    const bool hevc = argc > 1 && std::string(argv[1]) == "--hevc";
    const std::string self = argv[0];
    if (hevc)
        --argc, ++argv;
    if (argc < 6 || (argc - 4) % 2 != 0) {
        std::fputs("usage : varnook-clip [--hevc] VIDEO SECONDES COPIE|- TAILLE SORTIE [TAILLE SORTIE]...\n", stderr);
        return 2;
    }
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, onStop);
    const std::string brunsk = folderOf(self) + "brunsk";
    std::vector<std::string> copies(argv + 4, argv + argc);
    poster(argv[1], argv[2], folderOf(self).empty() ? "brunsk" : brunsk, copies);
    removeTemporaries();
    temporaries.clear();
    if (std::string(argv[3]) != "-")
        copyClip(argv[1], argv[3], hevc);
    return 0;
}
