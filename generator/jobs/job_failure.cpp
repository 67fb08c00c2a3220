/*
 * Turns a failed resize job into a French message. The kept error output is split into lines, and
 * lines with the resizer's or the clip program's prefix give trimmed, deduplicated reasons. When
 * no such line exists, a timeout, a signal or the exit status is reported instead.
 */
#include "generator/jobs/job_failure.h"

#include "common/program_names.h"
#include "generator/album/utf8.h"

#include <algorithm>
#include <vector>

namespace generator {

namespace {

constexpr std::size_t kLongestReason = 300;

// The reason a line gives, trimmed and cut to a readable length; empty when the line is
// not one of brunsk's reasons.
std::string reasonOf(std::string line, const std::string& prefix)
{
    // A CRLF line end would otherwise leave a carriage return at the end of the reason.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.compare(0, prefix.size(), prefix) != 0)
        return {};
    line = line.substr(prefix.size());
    // The cut comes before the trim, so any spaces the cut leaves at the end are trimmed too.
    if (line.size() > kLongestReason)
        line.resize(detail::utf8CutAt(line, kLongestReason));
    const std::size_t first = line.find_first_not_of(' ');
    // A line with only spaces after the prefix counts as no reason.
    if (first == std::string::npos)
        return {};
    return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

} // namespace

std::string resizerReasons(const std::string& errorText)
{
    const std::string prefix = std::string(common::kResizerProgram) + ": ";
    std::vector<std::string> reasons;
    std::size_t start = 0;
    while (start < errorText.size()) {
        std::size_t end = errorText.find('\n', start);
        // A last line without a newline ends at the text's end; start then passes the size and the
        // loop stops.
        if (end == std::string::npos)
            end = errorText.size();
        const std::string line = errorText.substr(start, end - start);
        // A clip's job says its own reasons, and brunsk's for its poster.
        std::string reason = reasonOf(line, prefix);
        if (reason.empty())
            reason = reasonOf(line, "varnook-clip: ");
        start = end + 1;
        // Repeats are kept once, in the order first seen: lines giving A, B, A join to "A ; B".
        if (!reason.empty() && std::find(reasons.begin(), reasons.end(), reason) == reasons.end())
            reasons.push_back(reason);
    }
    std::string joined;
    for (const std::string& reason : reasons)
        joined += (joined.empty() ? "" : " ; ") + reason;
    return joined;
}

std::string jobFailure(const SpawnLauncher::Job& job)
{
    // A timeout wins over anything the error output said.
    if (job.timedOut)
        return "réduction arrêtée, trop longue";
    const std::string told = resizerReasons(job.errorText);
    if (!told.empty())
        return told;
    // A negative status is taken as the job having been ended by a signal.
    if (job.exitStatus < 0)
        return "échec de la réduction (arrêtée par un signal)";
    return "échec de la réduction (statut " + std::to_string(job.exitStatus) + ")";
}

} // namespace generator
