#pragma once

#include "generator/jobs/job_sink.h"

#include <functional>
#include <string>

namespace generator {

// Why a photo listed for the run cannot be read now, in French; empty when it can. Looked
// at without blocking: whatever stands at its name now (a FIFO, a device) is never read.
std::string photoTrouble(const std::string& photo);

// Starts a photo's job only when the photo can still be read: one that vanished or turned
// into something else since it was listed is one failed photo, and the run goes on.
class PhotoStillThere final : public JobSink {
public:
    using Failed = std::function<void(const ResizeJob&, const std::string& reason)>;

    PhotoStillThere(JobSink& next, Failed failed) : next_(next), failed_(std::move(failed)) {}

    void launch(const ResizeJob& job) override;

private:
    JobSink& next_;
    Failed failed_;
};

} // namespace generator
