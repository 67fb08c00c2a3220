/*
 * Writes a windowless run's reports to a console stream. Each status is a line, and on a terminal
 * a one-line progress bar is redrawn in place under it using a carriage return and an
 * erase-to-end-of-line sequence. A status line erases the bar first and redraws it afterwards, so
 * the bar stays last; barShown_ tells whether the cursor sits on a bar line. At the end the bar is
 * closed with a newline and switched off, and the outcome sets the exit status.
 */
#include "headless/console_host.h"

#include "common/program_names.h"
#include "generator/run/generation_run.h"
#include "generator/run/run_machinery.h"
#include "generator/web/web_folder_lock.h"

#include <cerrno>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace headless {

namespace {

constexpr int kBarWidth = 30;

bool isTerminal(std::FILE* file)
{
    return ::isatty(::fileno(file)) == 1;
}

// Nothing a run does depends on its console: a line that cannot be written is dropped.
void put(const std::string& text, std::FILE* file)
{
    std::fputs(text.c_str(), file);
}

} // namespace

std::string escapedForTerminal(std::string_view text)
{
    static const char* const kHex = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // C1 controls arrive in UTF-8 as C2 80..C2 9F.
        const bool c1 = byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80
            && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1) {
            // Example: ESC (0x1B) becomes \x1b. The pair C2 9B becomes \x9b: the lead byte is
            // dropped and i steps past the second byte.
            const unsigned char code = c1 ? static_cast<unsigned char>(text[++i]) : byte;
            shown += "\\x";
            shown += kHex[code >> 4];
            shown += kHex[code & 0xF];
        } else {
            shown += text[i];
        }
    }
    return shown;
}

void printError(const std::string& text)
{
    std::fflush(stdout);
    const std::string line = std::string(common::kAlbumProgram) + " : " + text;
    put((isTerminal(stderr) ? escapedForTerminal(line) : line) + "\n", stderr);
}

ConsoleHost::ConsoleHost(std::string title, std::FILE* out, bool terminal)
    : title_(std::move(title)), out_(out), terminal_(terminal), progressBar_(terminal)
{
}

void ConsoleHost::setStatus(const std::string& text)
{
    // The busy-folder status sets the flag and any other status clears it. The stopped status is
    // the exception and keeps it, so runEnded can tell a stop during the wait from a stop while
    // working.
    if (text == generator::kWebFolderBusyStatus)
        waitingForFolder_ = true;
    else if (text != generator::kRunStoppedStatus)
        waitingForFolder_ = false;
    eraseBar();
    put((terminal_ ? escapedForTerminal(text) : text) + "\n", out_);
    drawBar();
}

void ConsoleHost::setProgress(int launched, int total)
{
    launched_ = launched;
    total_ = total;
    drawBar();
}

void ConsoleHost::setFinished(int finished, int total)
{
    // A repeated count is not redrawn. A total of zero or less keeps the previous total.
    if (finished == finished_)
        return;
    finished_ = finished;
    if (total > 0)
        total_ = total;
    drawBar();
}

void ConsoleHost::waitForEvents(std::span<const int> wakeFds, std::chrono::milliseconds timeout)
{
    std::vector<pollfd> fds;
    for (const int fd : wakeFds)
        fds.push_back({fd, POLLIN, 0});
    // EINTR (a stop signal) returns at once: the caller looks at stopRequested().
    ::poll(fds.data(), fds.size(), static_cast<int>(timeout.count()));
}

void ConsoleHost::runEnded(const generator::RunOutcome& outcome)
{
    using Ending = generator::RunOutcome::Ending;
    endProgress();
    if (!outcome.leftOut.empty()) {
        // Without --verbose no names are printed: looping over an empty vector keeps one loop for
        // both cases.
        put(outcome.leftOut + (nameLeftOut_ ? " :\n" : " (--verbose les nomme)\n"), out_);
        for (const std::string& name : nameLeftOut_ ? outcome.leftOutNames : std::vector<std::string>{})
            put("  " + (terminal_ ? escapedForTerminal(name) : name) + "\n", out_);
    }
    const std::string removed = generator::removedFilesText(outcome.removed);
    switch (outcome.ending) {
    case Ending::complete:
        put("album terminé : " + std::to_string(outcome.checkedPictures) + " images vérifiées"
                + (outcome.upToDatePictures > 0 ? ", dont " + std::to_string(outcome.upToDatePictures) + " déjà à jour"
                                                : std::string())
                + (removed.empty() ? std::string() : " ; " + removed) + " ; ouvrez "
                + (terminal_ ? escapedForTerminal(outcome.entryPage) : outcome.entryPage) + "\n",
            out_);
        // Only a complete album returns here with status 0; every other ending falls through to
        // status 1 below.
        std::fflush(out_);
        exitStatus_ = 0;
        return;
    case Ending::incomplete:
        for (const std::string& problem : outcome.problems)
            printError(problem);
        printError(std::to_string(outcome.problems.size()) + " problème(s) : l'album est incomplet"
                   + (removed.empty() ? std::string() : " ; " + removed));
        break;
    case Ending::failed: printError(outcome.error); break;
    case Ending::stopped:
        // The message depends on whether the last status before the stop was the busy-folder one.
        printError(waitingForFolder_ ? "réalisation interrompue pendant l'attente de l'autre album : rien n'a été écrit"
                                     : "réalisation interrompue : les réductions en cours ont été arrêtées ; rien "
                                       "n'a été retiré de l'album");
        break;
    case Ending::cancelled: // the console never cancels its title
        printError(generator::kRunCancelledStatus);
        break;
    }
    exitStatus_ = 1;
}

void ConsoleHost::endProgress()
{
    if (barShown_)
        put("\n", out_);
    barShown_ = false;
    // From here on, setProgress and setFinished only flush.
    progressBar_ = false;
    std::fflush(out_);
}

void ConsoleHost::drawBar()
{
    if (!progressBar_ || total_ <= 0) {
        std::fflush(out_);
        return;
    }
    // Example: 30 cells, with 5 finished and 8 launched of 20, give done 150/20 = 7 and started
    // 240/20 = 12. That is 7 '#', 5 '-' and 18 blanks.
    const int done = kBarWidth * finished_ / total_;
    const int started = kBarWidth * launched_ / total_;
    std::string bar = "\r[";
    for (int i = 0; i < kBarWidth; ++i)
        bar += i < done ? '#' : (i < started ? '-' : ' ');
    bar += "] " + std::to_string(launched_) + " lancées, " + std::to_string(finished_) + " terminées sur "
        + std::to_string(total_) + "\033[K";
    put(bar, out_);
    std::fflush(out_);
    barShown_ = true;
}

void ConsoleHost::eraseBar()
{
    // Back to the line start and erase it, so the next status line takes the bar's place.
    if (barShown_)
        put("\r\033[K", out_);
    barShown_ = false;
}

} // namespace headless
