/*
 * Reads each listed photo's facts in list order, then reorders settings.photoFiles by the date
 * order those facts give.
 */
#include "generator/run/photo_order.h"

#include "generator/run/run_context.h"
#include "generator/run/run_host.h"

namespace generator {

std::vector<PhotoFacts> readAllFacts(const AlbumSettings& settings, RunHost& host)
{
    host.setStatus("lecture des photos ");
    std::vector<PhotoFacts> facts;
    facts.reserve(settings.photoFiles.size());
    for (const std::string& listed : settings.photoFiles) {
        stopIfRequested(host);
        facts.push_back(readPhotoFacts(settings.photoFolder + listed));
        // The stop check before each read and the yield after it keep a long reading responsive
        // and interruptible.
        host.yield();
    }
    return facts;
}

void putInDateOrder(AlbumSettings& settings, RunHost& host)
{
    std::vector<PhotoFacts> facts = readAllFacts(settings, host);
    permute(settings.photoFiles, dateOrder(facts));
}

} // namespace generator
