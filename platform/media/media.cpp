#include "platform/media/media.h"
#include "platform/core/debugout.h"
#include "platform/core/faults.h"
#include "platform/media/mpegframes.h"
#include "platform/media/quiet.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

bool operator==(const GUID& a, const GUID& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

const CLSID CLSID_FilterGraph = {
    0xE436EBB3, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const IID IID_IGraphBuilder = {
    0x56A868A9, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const IID IID_IMediaControl = {
    0x56A868B1, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const IID IID_IMediaSeeking = {
    0x36B73880, 0xC2C8, 0x11CF, {0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x60}};
const IID IID_IBasicAudio = {
    0x56A868B3, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

// [SECTION] objects

// A file, open from when the filter is made, where its whole MPEG audio frames lie in it, and,
// once its pin is rendered, the music decoded from them as it plays.
struct mediaSource {
    ULONG references = 1;
    IBaseFilter filter{this};
    IPin pin{this}; // shares the filter's count: a pin keeps its filter alive
    int file = -1;
    mpegFrames frames;
    mediaGraph* graph = nullptr; // the graph it is in, if any
    Mix_Music* music = nullptr;  // decoded, while connected to the graph's audio output
};

struct mediaEnumeration {
    ULONG references = 1;
    IEnumFilters enumerator{this};
    std::vector<mediaSource*> filters; // each holds a reference
    std::size_t next = 0;
};

struct mediaGraph {
    ULONG references = 1;
    IGraphBuilder builder{this};
    IMediaControl control{this};
    IMediaSeeking seeking{this};
    IBasicAudio audio{this};
    long volume = 0;                   // hundredths of a decibel, 0 to -10000
    std::vector<mediaSource*> filters; // each holds a reference
    mediaSource* rendered = nullptr;   // the source connected to the audio output
    bool audioOpen = false;
    bool running = false;
    bool paused = false;   // paused while playing: Run resumes where it stopped
    LONGLONG position = 0; // where Run starts, 100 ns units
};

namespace {

// [SECTION] audio output

// The mixer's music volume (0 to MIX_MAX_VOLUME, linear in amplitude) for the graph's decibels:
// -10000 is silence.
void applyVolume(const mediaGraph& graph)
{
    const double amplitude = graph.volume <= -10000 ? 0.0 : std::pow(10.0, graph.volume / 2000.0);
    Mix_VolumeMusic(int(std::lround(amplitude * MIX_MAX_VOLUME)));
}

bool openAudio(mediaGraph& graph)
{
    if (graph.audioOpen)
        return true;
    qev_platform::quietenAudioLibraries();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reportRefused("no audio device", SDL_GetError());
        return false;
    }
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
        reportRefused("no audio device", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    graph.audioOpen = true;
    applyVolume(graph);
    return true;
}

void closeAudio(mediaGraph& graph)
{
    if (!graph.audioOpen)
        return;
    Mix_HaltMusic();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    graph.audioOpen = false;
}

// Stops the source's music and frees it; the graph plays nothing until a pin is rendered again.
void disconnect(mediaGraph& graph, mediaSource& source)
{
    if (graph.rendered == &source) {
        Mix_HaltMusic();
        graph.rendered = nullptr;
    }
    if (source.music) {
        Mix_FreeMusic(source.music);
        source.music = nullptr;
    }
}

void startMusic(mediaGraph& graph)
{
    if (!graph.rendered || !graph.rendered->music)
        return;
    // One play-through (no loop), then the output stays silent at the end; a position at or past
    // the end plays nothing. The position is given with the start, so nothing of the file's
    // beginning is heard first.
    Mix_Music* music = graph.rendered->music;
    const double seconds = static_cast<double>(graph.position) / 1e7;
    const double duration = Mix_MusicDuration(music);
    if (duration > 0 && seconds >= duration) {
        Mix_HaltMusic();
        return;
    }
    Mix_FadeInMusicPos(music, 1, 0, seconds);
}

ULONG releaseSource(mediaSource* source)
{
    const ULONG left = --source->references;
    if (left == 0) {
        if (source->music)
            Mix_FreeMusic(source->music);
        if (source->file >= 0)
            close(source->file);
        delete source;
    }
    return left;
}

ULONG releaseGraph(mediaGraph* graph)
{
    const ULONG left = --graph->references;
    if (left == 0) {
        for (mediaSource* source : graph->filters) {
            disconnect(*graph, *source);
            source->graph = nullptr;
            releaseSource(source);
        }
        closeAudio(*graph);
        delete graph;
    }
    return left;
}

HRESULT queryGraph(mediaGraph* graph, const IID& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    QEV_FAULT(QueryInterface);
    if (iid == IID_IGraphBuilder)
        *out = &graph->builder;
    else if (iid == IID_IMediaControl)
        *out = &graph->control;
    else if (iid == IID_IMediaSeeking)
        *out = &graph->seeking;
    else if (iid == IID_IBasicAudio)
        *out = &graph->audio;
    else
        return E_NOINTERFACE;
    ++graph->references;
    return S_OK;
}

// Opens the file and finds its frames, reading it through once a window at a time (what it holds is
// never reserved: a file may claim or hold more than it plays); or the failure that opening or
// reading it gave. The wide name's characters are the path's bytes; one above 255 names no file.
// The bytes are not kept: the music reads its frames from the file as it plays.
HRESULT openFile(LPCWSTR wide, mediaSource& source)
{
    if (!wide)
        return HRESULT_FILE_NOT_FOUND;
    std::string path;
    for (; *wide; ++wide) {
        if (static_cast<std::uint32_t>(*wide) > 0xFF)
            return HRESULT_FILE_NOT_FOUND;
        path += static_cast<char>(*wide);
    }
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return HRESULT_FILE_NOT_FOUND;
    // Directories, pipes and devices are no files to play (a pipe would block the open).
    if (!S_ISREG(info.st_mode) || info.st_size > INT32_MAX)
        return HRESULT_ACCESS_DENIED;
    source.file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (source.file < 0)
        return errno == ENOENT ? HRESULT_FILE_NOT_FOUND : HRESULT_ACCESS_DENIED;
    bool failed = false;
    const int file = source.file;
    const mpegByteReader readAt = [&](std::uint64_t offset, std::uint8_t* to, std::size_t count) {
        std::size_t got = 0;
        while (got < count) {
            const ssize_t n = pread(file, to + got, count - got, off_t(offset + got));
            if (n > 0)
                got += std::size_t(n);
            else if (n == 0 || errno != EINTR) {
                failed = n < 0;
                break;
            }
        }
        return got;
    };
    source.frames = findMpegFrames(readAt, std::uint64_t(info.st_size));
    if (failed)
        return HRESULT_ACCESS_DENIED;
    return S_OK;
}

// The frames' bytes of a source's file as a stream of their own, read at their place in the file
// whatever else reads it; closing the stream leaves the file open.
struct filePart {
    int file;
    Sint64 offset, size, position = 0;
};

filePart& partOf(SDL_RWops* stream)
{
    return *static_cast<filePart*>(stream->hidden.unknown.data1);
}

SDL_RWops* openFrames(const mediaSource& source)
{
    SDL_RWops* stream = SDL_AllocRW();
    if (!stream)
        return nullptr;
    stream->type = SDL_RWOPS_UNKNOWN;
    stream->hidden.unknown.data1 =
        new filePart{source.file, Sint64(source.frames.offset), Sint64(source.frames.size)};
    stream->size = [](SDL_RWops* s) { return partOf(s).size; };
    stream->seek = [](SDL_RWops* s, Sint64 offset, int whence) -> Sint64 {
        filePart& part = partOf(s);
        Sint64 from = 0;
        if (whence == RW_SEEK_CUR)
            from = part.position;
        else if (whence == RW_SEEK_END)
            from = part.size;
        else if (whence != RW_SEEK_SET)
            return SDL_SetError("unknown seek origin");
        // Within the stream, asked without overflowing: 0 <= from + offset <= size.
        if (offset < -from || offset > part.size - from)
            return SDL_SetError("seek outside the stream");
        return part.position = from + offset;
    };
    stream->read = [](SDL_RWops* s, void* out, size_t size, size_t count) -> size_t {
        filePart& part = partOf(s);
        if (size == 0)
            return 0;
        // Whole objects only, as many as are asked and left.
        const size_t left = size_t(part.size - part.position);
        const size_t want = std::min(count, left / size) * size;
        size_t done = 0;
        while (done < want) {
            const ssize_t got = pread(part.file, static_cast<Uint8*>(out) + done, want - done,
                                      off_t(part.offset + part.position + Sint64(done)));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += size_t(got);
        }
        part.position += Sint64(done);
        return done / size;
    };
    stream->write = [](SDL_RWops*, const void*, size_t, size_t) -> size_t { return 0; };
    stream->close = [](SDL_RWops* s) {
        delete &partOf(s);
        SDL_FreeRW(s);
        return 0;
    };
    return stream;
}

} // namespace

// [SECTION] COM start-up

HRESULT CoInitializeEx(void*, DWORD)
{
    QEV_FAULT(CoInitializeEx);
    static bool initialised = false;
    return std::exchange(initialised, true) ? S_FALSE : S_OK;
}

HRESULT CoCreateInstance(const CLSID& clsid, void* outer, DWORD, const IID& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    QEV_FAULT(CoCreateInstance);
    if (!(clsid == CLSID_FilterGraph) || outer)
        return REGDB_E_CLASSNOTREG;
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0)
        return REGDB_E_CLASSNOTREG;
    auto* graph = new mediaGraph;
    const HRESULT result = queryGraph(graph, iid, out);
    releaseGraph(graph); // the interface handed out holds the one reference left
    return result;
}

// [SECTION] filters and pins

ULONG IPin::AddRef()
{
    return ++source->references;
}
ULONG IPin::Release()
{
    return releaseSource(source);
}
ULONG IBaseFilter::AddRef()
{
    return ++source->references;
}
ULONG IBaseFilter::Release()
{
    return releaseSource(source);
}

HRESULT IBaseFilter::FindPin(LPCWSTR id, IPin** pin)
{
    if (!pin)
        return E_POINTER;
    *pin = nullptr;
    QEV_FAULT(FindPin);
    if (!id || std::wstring_view(id) != L"Output")
        return VFW_E_NOT_FOUND;
    ++source->references;
    *pin = &source->pin;
    return S_OK;
}

ULONG IEnumFilters::AddRef()
{
    return ++state->references;
}

ULONG IEnumFilters::Release()
{
    const ULONG left = --state->references;
    if (left == 0) {
        for (mediaSource* source : state->filters)
            releaseSource(source);
        delete state;
    }
    return left;
}

HRESULT IEnumFilters::Next(ULONG count, IBaseFilter** filters, ULONG* fetched)
{
    if (!filters)
        return E_POINTER;
    ULONG got = 0;
    while (got < count && state->next < state->filters.size()) {
        mediaSource* source = state->filters[state->next++];
        ++source->references;
        filters[got++] = &source->filter;
    }
    if (fetched)
        *fetched = got;
    return got == count ? S_OK : S_FALSE;
}

HRESULT IEnumFilters::Skip(ULONG count)
{
    const std::size_t left = state->filters.size() - state->next;
    state->next += std::min<std::size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
}

HRESULT IEnumFilters::Reset()
{
    state->next = 0;
    return S_OK;
}

// [SECTION] graph

HRESULT IGraphBuilder::QueryInterface(const IID& iid, void** out)
{
    return queryGraph(graph, iid, out);
}
ULONG IGraphBuilder::AddRef()
{
    return ++graph->references;
}
ULONG IGraphBuilder::Release()
{
    return releaseGraph(graph);
}

HRESULT IGraphBuilder::AddSourceFilter(LPCWSTR file, LPCWSTR, IBaseFilter** filter)
{
    if (!filter)
        return E_POINTER;
    *filter = nullptr;
    QEV_FAULT(AddSourceFilter);
    auto* source = new mediaSource;
    if (const HRESULT result = openFile(file, *source); FAILED(result)) {
        releaseSource(source);
        return result;
    }
    // One reference for the graph, one for the caller.
    source->references = 2;
    source->graph = graph;
    graph->filters.push_back(source);
    *filter = &source->filter;
    return S_OK;
}

HRESULT IGraphBuilder::AddFilter(IBaseFilter* filter, LPCWSTR)
{
    if (!filter)
        return E_POINTER;
    QEV_FAULT(AddFilter);
    if (filter->source->graph)
        return filter->source->graph == graph ? S_OK : E_INVALIDARG;
    ++filter->source->references;
    filter->source->graph = graph;
    graph->filters.push_back(filter->source);
    return S_OK;
}

HRESULT IGraphBuilder::RemoveFilter(IBaseFilter* filter)
{
    if (!filter)
        return E_POINTER;
    QEV_FAULT(RemoveFilter);
    auto it = std::find(graph->filters.begin(), graph->filters.end(), filter->source);
    if (it == graph->filters.end())
        return VFW_E_NOT_FOUND;
    graph->filters.erase(it);
    disconnect(*graph, *filter->source);
    filter->source->graph = nullptr;
    releaseSource(filter->source);
    return S_OK;
}

HRESULT IGraphBuilder::EnumFilters(IEnumFilters** enumerator)
{
    if (!enumerator)
        return E_POINTER;
    *enumerator = nullptr;
    QEV_FAULT(EnumFilters);
    auto* state = new mediaEnumeration;
    state->filters = graph->filters;
    for (mediaSource* source : state->filters)
        ++source->references;
    *enumerator = &state->enumerator;
    return S_OK;
}

HRESULT IGraphBuilder::Render(IPin* pin)
{
    if (!pin)
        return E_POINTER;
    QEV_FAULT(Render);
    mediaSource& source = *pin->source;
    if (source.graph != graph)
        return VFW_E_NOT_IN_GRAPH;
    // The output takes one stream: whatever it played before is disconnected.
    if (graph->rendered)
        disconnect(*graph, *graph->rendered);
    disconnect(*graph, source);
    // Decoded as MPEG audio whatever the content: another format under that name does not play.
    if (source.frames.frames < 2)
        return VFW_E_UNSUPPORTED_STREAM;
    if (!openAudio(*graph))
        return VFW_E_NO_AUDIO_HARDWARE;
    SDL_RWops* stream = openFrames(source);
    source.music = stream ? Mix_LoadMUSType_RW(stream, MUS_MP3, SDL_TRUE) : nullptr;
    if (!source.music) {
        closeAudio(*graph);
        return VFW_E_UNSUPPORTED_STREAM;
    }
    graph->rendered = &source;
    graph->position = 0;
    return S_OK;
}

// [SECTION] control and seeking

HRESULT IMediaControl::QueryInterface(const IID& iid, void** out)
{
    return queryGraph(graph, iid, out);
}
ULONG IMediaControl::AddRef()
{
    return ++graph->references;
}
ULONG IMediaControl::Release()
{
    return releaseGraph(graph);
}

HRESULT IMediaControl::Run()
{
    QEV_FAULT(Run);
    if (!graph->running) {
        graph->running = true;
        if (graph->paused && graph->audioOpen)
            Mix_ResumeMusic();
        else
            startMusic(*graph);
        graph->paused = false;
    }
    return S_OK;
}

HRESULT IMediaControl::Pause()
{
    QEV_FAULT(Pause);
    if (graph->running && graph->audioOpen)
        Mix_PauseMusic();
    // Paused from a stop, Run starts at the position as from a stop.
    graph->paused = graph->running;
    graph->running = false;
    return S_OK;
}

HRESULT IMediaControl::Stop()
{
    QEV_FAULT(Stop);
    if ((graph->running || graph->paused) && graph->audioOpen)
        Mix_HaltMusic();
    graph->running = false;
    graph->paused = false;
    return S_OK;
}

HRESULT IMediaSeeking::QueryInterface(const IID& iid, void** out)
{
    return queryGraph(graph, iid, out);
}
ULONG IMediaSeeking::AddRef()
{
    return ++graph->references;
}
ULONG IMediaSeeking::Release()
{
    return releaseGraph(graph);
}

HRESULT IMediaSeeking::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG*, DWORD)
{
    QEV_FAULT(SetPositions);
    if (!graph->rendered)
        return VFW_E_WRONG_STATE;
    // The stop position is always the end of the file.
    if ((currentFlags & AM_SEEKING_AbsolutePositioning) && current) {
        graph->position = std::max<LONGLONG>(*current, 0);
        if (graph->running)
            startMusic(*graph);
        else if (graph->paused) {
            // Run starts at the new position instead of resuming.
            Mix_HaltMusic();
            graph->paused = false;
        }
    }
    return S_OK;
}

HRESULT IBasicAudio::QueryInterface(const IID& iid, void** out)
{
    return queryGraph(graph, iid, out);
}
ULONG IBasicAudio::AddRef()
{
    return ++graph->references;
}
ULONG IBasicAudio::Release()
{
    return releaseGraph(graph);
}

HRESULT IBasicAudio::put_Volume(long volume)
{
    if (volume < -10000 || volume > 0)
        return E_INVALIDARG;
    graph->volume = volume;
    if (graph->audioOpen)
        applyVolume(*graph);
    return S_OK;
}

HRESULT IBasicAudio::get_Volume(long* volume)
{
    if (!volume)
        return E_POINTER;
    *volume = graph->volume;
    return S_OK;
}
