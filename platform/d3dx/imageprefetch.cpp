#include "platform/d3dx/imageprefetch.h"

#include <algorithm>
#include <system_error>

namespace {

// A page compiled without threads has no worker to give the files to: it ignores the hint, and
// the loader prepares every image when it is asked for, as it does without one.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool workerThreads = false;
#else
constexpr bool workerThreads = true;
#endif

std::size_t bytesOf(const preparedImage& image)
{
    std::size_t bytes = 0;
    for (const imageLevel& level : image.levels)
        bytes += level.argb.size() * sizeof level.argb[0];
    return bytes;
}

// The program's hint; the program's exit ends it like any other.
std::optional<imageprefetch> hinted;
std::size_t taken = 0;

} // namespace

imageprefetch::imageprefetch(std::vector<std::string> list) : paths(std::move(list))
{
    worker = std::thread(&imageprefetch::run, this);
}

imageprefetch::~imageprefetch()
{
    {
        const std::lock_guard hold(lock);
        ended = true;
    }
    changed.notify_all();
    worker.join();
}

void imageprefetch::run()
{
    try {
        prepareAll();
    } catch (...) {
        // Out of memory, say: the file in hand is left to the loader, which meets it on demand.
    }
    const std::lock_guard hold(lock);
    finished = true;
    changed.notify_all();
}

void imageprefetch::prepareAll()
{
    for (const std::string& path : paths) {
        {
            std::unique_lock hold(lock);
            changed.wait(hold, [&] { return ended || readyBytes < lookaheadBytes; });
            if (ended)
                return;
        }
        preparedImage image = prepareImageFile(path.c_str());
        const std::size_t bytes = bytesOf(image);
        const std::lock_guard hold(lock);
        if (ended)
            return;
        readyBytes += bytes;
        ready.push_back(std::move(image));
        changed.notify_all();
    }
}

std::optional<preparedImage> imageprefetch::take(const char* path)
{
    std::unique_lock hold(lock);
    if (ended || next == paths.size())
        return {};
    if (paths[next] != path) {
        if (std::find(paths.begin() + std::ptrdiff_t(next) + 1, paths.end(), path) != paths.end()) {
            ended = true;
            ready.clear();
            readyBytes = 0;
            changed.notify_all();
        }
        return {};
    }
    changed.wait(hold, [&] { return !ready.empty() || finished; });
    if (ready.empty()) { // the worker gave up on this file
        ended = true;
        return {};
    }
    std::optional<preparedImage> image(std::move(ready.front()));
    ready.pop_front();
    readyBytes -= bytesOf(*image);
    ++next;
    changed.notify_all();
    return image;
}

bool imageprefetch::over()
{
    const std::lock_guard hold(lock);
    return ended || next == paths.size();
}

void prefetchImageFiles(std::span<const char* const> paths)
{
    // One worker at a time: the last list's ends first.
    hinted.reset();
    if constexpr (!workerThreads)
        return;
    try {
        hinted.emplace(std::vector<std::string>(paths.begin(), paths.end()));
    } catch (const std::system_error&) {
        // No thread to be had: every image is prepared on demand.
    }
}

std::optional<preparedImage> takePrefetchedImage(const char* path)
{
    if (!hinted)
        return {};
    std::optional<preparedImage> image = hinted->take(path);
    if (image)
        ++taken;
    // A list that is over gives nothing more: its worker is ended now rather than at the next
    // hint or the program's exit.
    if (hinted->over())
        hinted.reset();
    return image;
}

std::size_t prefetchedImagesTaken()
{
    return taken;
}
