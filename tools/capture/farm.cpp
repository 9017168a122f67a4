// The capture as a farm: a range split into parts that worker processes (this program with
// --part I/N) render side by side, and video parts joined by ffmpeg's concat demuxer.
//
// Each part is frame-exact (capture.cpp: the warm-up reproduces the continuous run's state), so
// the parts' frames are the one-process run's. PNG parts write straight into the one numbered
// sequence. Video parts are encoded alone with the same settings (each opens on a keyframe, as any
// encode does) into a folder beside the video, NAME.parts, and joined without re-encoding; the
// soundtrack is muxed once over the whole, so nothing drifts or gaps at a seam. Each video part
// has a description beside it (part-03-of-14.txt: its frames and the range's options), so parts
// made on other machines (--part, under GNU parallel) are checked before they are joined (--join).
//
// A part that fails or is stopped stops the others: its line says which part, and no joined video
// is left (the parts folder is removed); the PNG frames finished are whole and stay.
#include "tools/capture/capture.h"

#include "app/wholefile.h"
#include "demo/content.h"
#include "tools/capture/host.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <numeric>
#include <string>
#include <vector>

namespace capture {

namespace fs = std::filesystem;

namespace {

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A number as text that reads back as the same double.
std::string exact(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// [SECTION] Part descriptions

struct partDescription {
    int part = 0, parts = 0;
    frameSpan frames;
    double from = 0.0, to = 0.0, fps = 0.0;
    int scale = 0;
    fs::path video;
};

fs::path descriptionOf(const fs::path& video)
{
    return fs::path(video).replace_extension(".txt");
}

bool readDescription(const fs::path& file, partDescription& d)
{
    std::FILE* in = std::fopen(file.string().c_str(), "r");
    if (!in)
        return false;
    const bool read = std::fscanf(in,
                                  "qev-capture part %d of %d\nframes %ld %ld\nfrom %lf\nto %lf\n"
                                  "fps %lf\nscale %d\n",
                                  &d.part, &d.parts, &d.frames.first, &d.frames.end, &d.from, &d.to,
                                  &d.fps, &d.scale) == 8;
    std::fclose(in);
    return read;
}

// The parts the folders hold (part-I-of-N.mp4 with its description), in the order of their
// number; empty, with one line said, when they are not every part of one range.
std::vector<partDescription> findParts(const std::vector<std::string>& folders)
{
    std::vector<partDescription> found;
    for (const std::string& folder : folders) {
        std::error_code e;
        fs::directory_iterator entries(folder, e);
        if (e) {
            std::fprintf(stderr, "qev-capture: cannot read the folder %s: %s\n", folder.c_str(),
                         e.message().c_str());
            return {};
        }
        for (const fs::directory_entry& entry : entries) {
            int part = 0, parts = 0, used = 0;
            const std::string name = entry.path().filename().string();
            if (std::sscanf(name.c_str(), "part-%d-of-%d.mp4%n", &part, &parts, &used) != 2 ||
                used != int(name.size()) || entry.path() != partVideo(folder, part, parts))
                continue;
            partDescription d;
            if (!readDescription(descriptionOf(entry.path()), d) || d.part != part ||
                d.parts != parts) {
                std::fprintf(stderr, "qev-capture: %s has no description beside it\n",
                             entry.path().string().c_str());
                return {};
            }
            d.video = fs::absolute(entry.path());
            found.push_back(d);
        }
    }
    if (found.empty()) {
        std::fprintf(stderr,
                     "qev-capture: no video parts (part-I-of-N.mp4) in the folders given\n");
        return {};
    }
    std::sort(found.begin(), found.end(),
              [](const partDescription& a, const partDescription& b) { return a.part < b.part; });
    const partDescription& first = found.front();
    for (std::size_t i = 0; i < found.size(); ++i) {
        const partDescription& d = found[i];
        if (d.parts != first.parts || d.from != first.from || d.to != first.to ||
            d.fps != first.fps || d.scale != first.scale) {
            std::fprintf(stderr, "qev-capture: %s is a part of another capture than %s\n",
                         d.video.string().c_str(), first.video.string().c_str());
            return {};
        }
        if (i > 0 && d.part == found[i - 1].part) {
            std::fprintf(stderr, "qev-capture: part %d of %d is there twice: %s and %s\n", d.part,
                         d.parts, found[i - 1].video.string().c_str(), d.video.string().c_str());
            return {};
        }
    }
    for (int p = 1; p <= first.parts; ++p)
        if (std::none_of(found.begin(), found.end(),
                         [&](const partDescription& d) { return d.part == p; })) {
            std::fprintf(stderr, "qev-capture: part %d of %d is missing from the folders given\n",
                         p, first.parts);
            return {};
        }
    return found;
}

// [SECTION] Joining

// The parts, in order, into `video` without re-encoding, with the soundtrack (when the data has
// it) from the range's start over the whole; written whole, false with one line when it cannot be.
bool joinInto(const std::vector<partDescription>& parts, const fs::path& video)
{
    std::string list;
    for (const partDescription& d : parts) {
        if (d.video.string().find('\'') != std::string::npos) {
            std::fprintf(stderr, "qev-capture: a part's name cannot hold a single quote: %s\n",
                         d.video.string().c_str());
            return false;
        }
        // Each part lasts exactly its frames: the concat demuxer would otherwise take the
        // container's duration, which the encoder's start offset lengthens, and drift at each seam.
        list += "file '" + d.video.string() + "'\nduration " +
                exact(double(d.frames.end - d.frames.first) / d.fps) + "\n";
    }
    const fs::path listFile = fs::path(video.string() + ".concat.txt");
    if (const std::string why = writeWholeFile(listFile, list.data(), list.size()); !why.empty()) {
        reportUnwritten(listFile, why);
        return false;
    }
    std::error_code e;
    const soundtrackArguments music = soundtrackFrom(parts.front().from);
    const std::string command = "ffmpeg -nostdin -y -loglevel error -f concat -safe 0 -i '" +
                                listFile.string() + "'" + music.input + " -map 0:v" + music.map +
                                " -c:v copy" + music.codec + " '" + writingName(video).string() +
                                "'";
    std::FILE* ffmpeg = capturehost::openPipe(command);
    const int status = ffmpeg ? capturehost::closePipe(ffmpeg) : -1;
    fs::remove(listFile, e);
    if (status != 0 || stopSignal) {
        fs::remove(writingName(video), e);
        if (!stopSignal)
            reportUnwritten(video,
                            ffmpeg ? "ffmpeg failed to join the parts" : "cannot start ffmpeg");
        return false;
    }
    return keepAs(video, video);
}

// [SECTION] Workers

// The command line of worker `part` of `parts`: the range, its options and where the part goes.
std::vector<std::string> workerArguments(const options& o, int part, int parts,
                                         const fs::path& partsFolder)
{
    std::vector<std::string> a{"--from",  exact(o.from),
                               "--to",    exact(o.to),
                               "--fps",   exact(o.fps),
                               "--scale", std::to_string(o.scale),
                               "--part",  std::to_string(part) + "/" + std::to_string(parts)};
    if (!o.video.empty())
        a.insert(a.end(), {"--video", partsFolder.string()});
    else if (!o.out.empty())
        a.insert(a.end(), {"--out", o.out});
    return a;
}

// "part 3 of 7 (frames 142 to 212)"
std::string partName(const options& o, int part)
{
    const frameSpan span = partFrames(frameCount(o), part, o.jobs);
    return "part " + std::to_string(part) + " of " + std::to_string(o.jobs) + " (frames " +
           std::to_string(span.first) + " to " + std::to_string(span.end - 1) + ")";
}

} // namespace

// [SECTION] Parts

fs::path partVideo(const fs::path& folder, int part, int parts)
{
    char name[48];
    std::snprintf(name, sizeof name, "part-%02d-of-%02d.mp4", part, parts);
    return folder / name;
}

bool describePart(const options& o, const frameSpan& span)
{
    char text[512];
    const int length = std::snprintf(
        text, sizeof text,
        "qev-capture part %d of %d\nframes %ld %ld\nfrom %s\nto %s\nfps %s\nscale %d\n", o.part,
        o.parts, span.first, span.end, exact(o.from).c_str(), exact(o.to).c_str(),
        exact(o.fps).c_str(), o.scale);
    const fs::path file = descriptionOf(partVideo(o.video, o.part, o.parts));
    const std::string why = writeWholeFile(file, text, std::size_t(length));
    if (!why.empty())
        reportUnwritten(file, why);
    return why.empty();
}

// [SECTION] Progress

progress::progress(long total)
    : total(total), terminal(capturehost::outputIsTerminal()), start(now())
{
}

void progress::show(long done)
{
    const double t = now();
    if (!terminal || done == shownDone || (t - last < 0.25 && done < total))
        return;
    last = t;
    shownDone = done;
    const double rate = double(done) / std::max(t - start, 1e-9);
    const long left = rate > 0 ? std::lround(double(total - done) / rate) : 0;
    std::printf("\r%ld/%ld frames  %.1f frames/s  %ld:%02ld left ", done, total, rate, left / 60,
                left % 60);
    std::fflush(stdout);
    drawn = true;
}

void progress::finish()
{
    if (drawn)
        std::printf("\n");
    drawn = false;
}

// [SECTION] The farm

namespace {

// The folder the farm writes into (the PNG sequence's, or the video's parts, emptied of an
// earlier farm's that was stopped before it could remove them); false, said, when it cannot be.
bool makeFarmFolder(const options& o, const fs::path& partsFolder)
{
    std::error_code e;
    if (!partsFolder.empty())
        fs::remove_all(partsFolder, e);
    const fs::path folder = partsFolder.empty() ? fs::path(o.out) : partsFolder;
    if (folder.empty())
        return true;
    fs::create_directories(folder, e);
    if (e)
        std::fprintf(stderr, "qev-capture: cannot make the folder %s: %s\n",
                     folder.string().c_str(), e.message().c_str());
    return !e;
}

// Starts a worker for each part and watches them to their end, stopping the others when one
// fails or a signal comes; returns the first part (from 1) that failed or could not start, or 0.
int runWorkers(const options& o, const fs::path& partsFolder,
               std::vector<capturehost::worker>& workers)
{
    int failed = 0;
    workers.resize(std::size_t(o.jobs));
    for (int p = 1; p <= o.jobs && !failed; ++p) {
        if (!capturehost::startWorker(workerArguments(o, p, o.jobs, partsFolder), workers[p - 1])) {
            std::fprintf(stderr, "qev-capture: cannot start the worker of %s\n",
                         partName(o, p).c_str());
            workers.resize(std::size_t(p - 1));
            failed = p;
        }
    }
    progress shown(frameCount(o));
    for (bool running = true; running;) {
        if (failed || stopSignal)
            for (const capturehost::worker& w : workers)
                capturehost::stopWorker(w);
        capturehost::watchWorkers(workers, 250);
        long done = 0;
        running = false;
        for (std::size_t i = 0; i < workers.size(); ++i) {
            done += workers[i].frames;
            running |= workers[i].status < 0;
            if (workers[i].status > 0 && !failed && !stopSignal)
                failed = int(i) + 1;
        }
        shown.show(done);
    }
    shown.finish();
    return failed;
}

} // namespace

int runFarm(const options& o)
{
    const fs::path partsFolder = o.video.empty() ? fs::path() : fs::path(o.video + ".parts");
    if (!makeFarmFolder(o, partsFolder))
        return 1;
    const auto removeParts = [&] {
        std::error_code ignored;
        if (!partsFolder.empty())
            fs::remove_all(partsFolder, ignored);
    };
    const double start = now();
    std::vector<capturehost::worker> workers;
    const int failed = runWorkers(o, partsFolder, workers);
    const std::string kept = o.video.empty() ? (o.out.empty() ? "nothing was being written"
                                                              : "the frames finished are kept")
                                             : "no video is written";
    if (stopSignal) {
        removeParts();
        const long done =
            std::accumulate(workers.begin(), workers.end(), 0L,
                            [](long n, const capturehost::worker& w) { return n + w.frames; });
        std::fprintf(stderr, "qev-capture: stopped by signal %d after %ld frames; %s\n",
                     int(stopSignal), done, kept.c_str());
        return 128 + int(stopSignal);
    }
    if (failed) {
        removeParts();
        const int status = failed <= int(workers.size()) ? workers[failed - 1].status : -1;
        std::fprintf(stderr, "qev-capture: %s failed (status %d); %s\n",
                     partName(o, failed).c_str(), status, kept.c_str());
        return 1;
    }
    if (!o.video.empty()) {
        const std::vector<partDescription> parts = findParts({partsFolder.string()});
        const bool joined = !parts.empty() && joinInto(parts, o.video);
        removeParts();
        if (!joined)
            return 1;
    }
    const long count = frameCount(o);
    const double elapsed = now() - start;
    std::printf("%ld frames of %d x %d in %.3f s: %.1f frames/s in %d processes\n", count,
                demoDisplay.width * o.scale, demoDisplay.height * o.scale, elapsed,
                double(count) / elapsed, o.jobs);
    if (!o.video.empty())
        std::printf("qev-capture: wrote %s\n", o.video.c_str());
    else if (!o.out.empty())
        std::printf("qev-capture: wrote %s/frame-00000.png to frame-%05ld.png\n", o.out.c_str(),
                    count - 1);
    return 0;
}

int joinParts(const options& o)
{
    const std::vector<partDescription> parts = findParts(o.join);
    if (parts.empty() || !joinInto(parts, o.video))
        return 1;
    std::printf("qev-capture: wrote %s (%zu parts joined)\n", o.video.c_str(), parts.size());
    return 0;
}

} // namespace capture
