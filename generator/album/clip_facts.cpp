/*
 * Learns a video clip's facts by running ffprobe as a child process, reading its flat key=value
 * output through a pipe and keeping the first audio and video streams' codecs and size. It also
 * checks once whether ffmpeg and ffprobe are on PATH, and drops clips from the kinds taken when
 * they are not. It picks mp4 or webm as a clip copy's extension from the probed codecs.
 */
#include "generator/album/clip_facts.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace generator {

namespace {

// ffprobe's "flat" output, key=value a line, read through a pipe; at most 64 KiB.
std::map<std::string, std::string> probe(const std::string& path)
{
    std::map<std::string, std::string> values;
    int pipeEnds[2];
    // Both ends close on exec; the dup2 onto the child's stdout survives, since dup2 clears that
    // flag on the new descriptor.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return values;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads nothing and its messages are discarded; only its stdout reaches the pipe.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::vector<std::string> arguments = {
        "ffprobe",
        "-v",
        "error",
        "-of",
        "flat=s=_",
        "-show_entries",
        "format=duration:format_tags=creation_time:stream=codec_type,codec_name,width,height:stream_tags=rotate:"
        "stream_side_data=rotation",
        "--",
        path};
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, "ffprobe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string output;
    if (error == 0) {
        char buffer[4096];
        // An interrupted read is retried and any other error stops reading. Appending stops once
        // the output reaches 65536 bytes, so it can pass that by less than one buffer.
        for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            if (output.size() < 65536)
                output.append(buffer, static_cast<std::size_t>(n));
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A child killed by a signal or exiting non-zero empties the output, so probe returns no
        // values.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            output.clear();
    }
    ::close(pipeEnds[0]);
    // Each line is split at its first '='; surrounding quotes are removed from the value, and a
    // line without '=' is skipped.
    for (std::size_t at = 0; at < output.size();) {
        std::size_t end = output.find('\n', at);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(at, end - at);
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            std::string value = line.substr(equals + 1);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            values[line.substr(0, equals)] = value;
        }
        at = end + 1;
    }
    return values;
}

bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    // Without PATH, "/usr/bin:/bin" is searched.
    std::string folders = path ? path : "/usr/bin:/bin";
    for (std::size_t at = 0; at <= folders.size();) {
        std::size_t end = folders.find(':', at);
        if (end == std::string::npos)
            end = folders.size();
        // An empty entry ("a::b", or a trailing ':') means the current folder; the loop condition
        // at <= size lets a trailing empty entry be tried.
        const std::string folder = end > at ? folders.substr(at, end - at) : ".";
        if (::access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
        at = end + 1;
    }
    return false;
}

} // namespace

ClipFacts probeClip(const std::string& path)
{
    ClipFacts facts;
    const std::map<std::string, std::string> values = probe(path);
    if (values.empty())
        return facts;
    facts.probed = true;
    const auto value = [&](const std::string& key) {
        const auto found = values.find(key);
        return found == values.end() ? std::string() : found->second;
    };
    // A missing key reads as "", which gives 0; a negative or non-finite duration also becomes 0.
    facts.seconds = std::strtod(value("format_duration").c_str(), nullptr);
    if (!std::isfinite(facts.seconds) || facts.seconds < 0)
        facts.seconds = 0;
    facts.created = value("format_tags_creation_time");
    // Streams are read from 0 up to the first one without codec_type, 64 at most. Only the first
    // audio and the first video stream are kept.
    for (int i = 0; i < 64; ++i) {
        const std::string stream = "streams_stream_" + std::to_string(i) + "_";
        const std::string type = value(stream + "codec_type");
        if (type.empty())
            break;
        if (type == "audio" && facts.audio.empty())
            facts.audio = value(stream + "codec_name");
        if (type != "video" || !facts.video.empty())
            continue;
        facts.video = value(stream + "codec_name");
        facts.width = std::atoi(value(stream + "width").c_str());
        facts.height = std::atoi(value(stream + "height").c_str());
        std::string rotation = value(stream + "side_data_list_side_data_0_rotation");
        if (rotation.empty())
            rotation = value(stream + "tags_rotate");
        // The side-data rotation wins over the older rotate tag. A rotation of 90, -90 or 270
        // swaps width and height: |-90| % 180 is 90.
        if (std::abs(std::atoi(rotation.c_str())) % 180 == 90)
            std::swap(facts.width, facts.height);
    }
    return facts;
}

bool clipToolsPresent()
{
    // A function-local static, so PATH is searched once per process.
    static const bool present = onPath("ffmpeg") && onPath("ffprobe");
    return present;
}

TakesKind kindsTakenHere(TakesKind takes)
{
    // When the format takes clips but the tools are missing, clips count as not taken, and a walk
    // then puts them in leftOut.
    return takes(MediaKind::Clip) && !clipToolsPresent() ? isStillPhoto : takes;
}

std::string clipCopyExtension(const ClipFacts& facts, const std::string& ownExtension)
{
    // Example: h264 with aac gives "mp4"; vp9 with opus gives "webm"; h264 with opus gives the
    // clip's own extension. No audio fits either container.
    const bool mp4Audio = facts.audio.empty() || facts.audio == "aac" || facts.audio == "mp3";
    if ((facts.video == "h264" || facts.video == "hevc") && mp4Audio)
        return "mp4";
    const bool webAudio = facts.audio.empty() || facts.audio == "opus" || facts.audio == "vorbis";
    if ((facts.video == "vp8" || facts.video == "vp9" || facts.video == "av1") && webAudio)
        return "webm";
    return ownExtension;
}

} // namespace generator
