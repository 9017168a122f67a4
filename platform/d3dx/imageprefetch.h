// Image files prepared ahead on a worker thread, for D3DXCreateTextureFromFileA to take in order.
//
// The program lists the files it is about to load (imagehint.h). A worker thread prepares each in
// turn exactly as the loader would on demand (prepareImageFile: read with its refusals, decoded,
// every level made), and starts another only while less than lookaheadBytes wait untaken. A file
// is begun below the bound and may end above it, so at most the bound and one image wait: some
// 13 MiB with the demo's 1024 × 1024 images (5.3 MiB each with their levels). The loader asks for
// each path it loads:
//   - the next path in the list: its prepared image, once the worker has it;
//   - a path not in the list: nothing, and the list stays as it was;
//   - a listed path out of order: nothing, and the list ends there, since the program no longer
//     follows it.
// What it is not given, the loader prepares on demand. Every device call stays on the loading
// thread; the worker touches only files and memory.
//
// A list ends when its last image is taken or when it is abandoned (a new hint, an out-of-order
// load, the program's exit): the worker then stops after the file in hand, and what waits is
// freed. A build without threads (the web page) ignores the hint and prepares on demand.
#pragma once

#include "platform/d3dx/imagefile.h"
#include "platform/d3dx/imagehint.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// One list and its worker.
class imageprefetch {
public:
    explicit imageprefetch(std::vector<std::string> paths);
    // Stops the worker after the file in hand and frees what waits.
    ~imageprefetch();
    imageprefetch(const imageprefetch&) = delete;
    imageprefetch& operator=(const imageprefetch&) = delete;

    // The prepared image of `path` when it is the next in the list (waiting for the worker to
    // finish it), else none; see above for what the list does then.
    std::optional<preparedImage> take(const char* path);
    // Whether the list gives nothing more: every image taken, or abandoned.
    bool over();

    // What the worker may leave waiting untaken before it starts another file: less than this.
    static constexpr std::size_t lookaheadBytes = std::size_t(8) << 20;

private:
    void run();
    void prepareAll();

    const std::vector<std::string> paths;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<preparedImage> ready; // prepared, in list order from paths[next]
    std::size_t readyBytes = 0;      // the texels in `ready`
    std::size_t next = 0;            // the list entry that the next take serves
    bool ended = false;              // abandoned: the worker stops, nothing more is served
    bool finished = false;           // the worker has returned
    std::thread worker;
};

// The hinted list's next image for the loader, as imageprefetch::take; none without a hint. Called
// on the loading thread, as prefetchImageFiles is.
std::optional<preparedImage> takePrefetchedImage(const char* path);

// How many loads have taken a prepared image since the program started: for tests.
std::size_t prefetchedImagesTaken();
