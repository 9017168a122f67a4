// What the capture tool's two halves share: the command line as parsed (capture.cpp), the files
// written whole, the stop signal, and the farm that splits a range into parts (farm.cpp).
#pragma once

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace capture {

struct options {
    bool single = false;
    double time = 0.0;
    double from = 0.0, to = 0.0;
    bool range = false;
    double fps = 30.0;
    int scale = 1;
    std::string out;
    std::string video;
    long longRun = 0;        // frames, when a long run is asked for
    long pass = 2000;        // frames of one pass of a long run
    bool startup = false;    // report start-up step by step and memory by owner
    int jobs = 1;            // worker processes a range is split among; 1 renders it in this one
    int part = 0, parts = 0; // --part I/N: part I (from 1) of N, else 0
    std::vector<std::string> join; // --join DIR...: the folders whose video parts are joined
};

// The frames of a range: rounded from its length times the rate, at least one.
long frameCount(const options& o);

// Frames [first, end) of a range: a part's, or the whole range's.
struct frameSpan {
    long first = 0, end = 0;
};
// Part `part` (from 1) of `parts`: every part gets count / parts frames or one more, in order.
frameSpan partFrames(long count, int part, int parts);

// The signal that asked the capture to stop, or 0.
extern volatile std::sig_atomic_t stopSignal;

// One line naming the file and why it cannot be written.
void reportUnwritten(const std::filesystem::path& file, const std::string& reason);
// Renames the temporary of `file` to `as`; false, with the temporary removed and one line said,
// when it cannot.
bool keepAs(const std::filesystem::path& file, const std::filesystem::path& as);

// The soundtrack as ffmpeg's second input from `from` seconds on, with what maps and encodes it;
// all empty when the working directory holds no soundtrack.
struct soundtrackArguments {
    std::string input, map, codec;
};
soundtrackArguments soundtrackFrom(double from);

// A part's video and its description in a part folder: part-03-of-14.mp4 and .txt.
std::filesystem::path partVideo(const std::filesystem::path& folder, int part, int parts);
// Writes the description of this part beside its video (whole); false, said, when it cannot.
bool describePart(const options& o, const frameSpan& span);

// Progress on a terminal: one line, rewritten in place, with the frames done, the rate and the
// time left; nothing on a pipe.
class progress {
public:
    explicit progress(long total);
    void show(long done);
    void finish(); // ends the line, if one was drawn

private:
    long total;
    bool terminal;
    bool drawn = false;
    double start;
    double last = -1.0;
    long shownDone = -1;
};

// A range split among o.jobs worker processes (the options already checked), and the joining of
// video parts made anywhere (--join): each returns the tool's exit status.
int runFarm(const options& o);
int joinParts(const options& o);

} // namespace capture
