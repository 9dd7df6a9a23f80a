// The library service's two DATs: choosing between the downloaded copy and
// the one that comes with the program, downloading both anew on the
// network worker, and their one-line summaries.
#include "library/library_service.h"

#include "host/http.h"
#include "host/paths.h"
#include "library/dat.h"

#include <memory>
#include <string_view>
#include <utility>

namespace cx {

namespace {

const char kLibraryCartDatFile[] = "Atari - Jaguar.dat";
const char kLibraryDiscDatFile[] = "Atari - Jaguar CD.dat";
// The game database's DATs are a few hundred KiB; anything past this is not
// one of them.
constexpr uint64_t kLibraryDatMaxBytes = 8388608;
// A body that parses into fewer games is an error page or a truncated file,
// never a replacement for a stored DAT.
constexpr size_t kLibraryDatMinGames = 5;
const char kLibraryNotADat[] = "the downloaded file is not a game database";

// Holds the network-busy count up while a download job exists, so a job
// that the worker drops unrun when it stops still gives its count back.
class LibraryDatJobBusy
{
public:
    explicit LibraryDatJobBusy(std::atomic<int> &counter) : count(counter) { count.fetch_add(1); }
    ~LibraryDatJobBusy() { count.fetch_sub(1); }
    LibraryDatJobBusy(const LibraryDatJobBusy &) = delete;
    LibraryDatJobBusy &operator=(const LibraryDatJobBusy &) = delete;

private:
    std::atomic<int> &count;
};

// The downloaded copy unless the program's own copy carries a later
// version; either one alone when only it holds games; else an empty DAT.
lib::Dat libraryChooseDat(const std::string &downloadedPath, const std::string &programPath)
{
    lib::Dat downloaded;
    const bool haveDownloaded = !downloadedPath.empty() && downloaded.load(downloadedPath);
    lib::Dat shipped;
    const bool haveShipped = !programPath.empty() && shipped.load(programPath);
    if (haveDownloaded && haveShipped) {
        // std::string compares its bytes as unsigned values, a proper prefix
        // first; a copy without version thus loses to one with a version.
        if (downloaded.header("version") < shipped.header("version"))
            return shipped;
        return downloaded;
    }
    if (haveDownloaded)
        return downloaded;
    if (haveShipped)
        return shipped;
    return lib::Dat();
}

std::string libraryDatSummary(const lib::Dat &dat)
{
    if (dat.games.empty())
        return "none";
    return dat.header("version") + ", " + std::to_string(dat.games.size()) + " titles";
}

// The network worker's part of an update: both files downloaded, checked and
// stored in folder, the reload requested when one was stored, and the
// outcome on the status line unless the service is stopping.
void libraryUpdateDats(LibraryService &library, const std::string &base, const std::string &folder)
{
    const struct {
        const char *file;
        const char *set;
    } downloads[] = {{kLibraryCartDatFile, "no-intro/"}, {kLibraryDiscDatFile, "redump/"}};
    int written = 0;
    std::string error;
    for (const auto &download : downloads) {
        if (library.stopping.load())
            break;
        http::Response response;
        if (!http::get(base + download.set + lib::urlEncode(download.file), response, kLibraryDatMaxBytes,
                       &library.stopping)) {
            error = response.error;
            continue;
        }
        if (response.status != 200) {
            error = "HTTP " + std::to_string(response.status);
            continue;
        }
        {
            lib::Dat check;
            const std::string_view text(reinterpret_cast<const char *>(response.body.data()), response.body.size());
            if (!check.parse(text) || check.games.size() < kLibraryDatMinGames) {
                error = kLibraryNotADat;
                continue;
            }
        }
        // Stored unchanged, and only whole: a reader sees the old file or
        // the new one.
        const std::string path = folder + download.file;
        if (writeFileAtomic(path, response.body.data(), response.body.size()))
            ++written;
        else
            error = "cannot write " + path;
    }
    if (written > 0) {
        std::lock_guard<std::mutex> lock(library.mutex);
        library.datsChanged = true;
    }
    if (library.stopping.load())
        return;
    library.setStatus(written == 2 ? std::string("Game database updated.") : "Game database update failed: " + error);
}

}  // namespace

void LibraryService::loadDats()
{
    // Before start there is no download folder: nothing is looked for in
    // the working folder.
    const auto pick = [this](const char *file) {
        return libraryChooseDat(dbDir.empty() ? std::string() : dbDir + file,
                                programDbDir.empty() ? std::string() : programDbDir + file);
    };
    cartDat = pick(kLibraryCartDatFile);
    cdDat = pick(kLibraryDiscDatFile);
}

void LibraryService::updateDatabase()
{
    if (!started)
        return;
    if (!http::available()) {
        setStatus("This build has no HTTP support, so the game database cannot be updated.");
        return;
    }
    setStatus("Updating game database...");
    auto busy = std::make_shared<LibraryDatJobBusy>(downloads);
    netWorker.post([this, busy, base = dbBase, folder = dbDir] { libraryUpdateDats(*this, base, folder); });
}

std::string LibraryService::cartDatInfo() const
{
    return libraryDatSummary(cartDat);
}

std::string LibraryService::discDatInfo() const
{
    return libraryDatSummary(cdDat);
}

}  // namespace cx
