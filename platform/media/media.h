// The media graph that plays the soundtrack: the COM start-up call, the filter graph and the
// interfaces that a player uses to put one file into the graph and run it, over SDL_mixer.
//
//     CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
//     CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, IID_IGraphBuilder, &graph);
//     graph->QueryInterface(IID_IMediaControl, &control);   // and IID_IMediaSeeking
//     graph->AddSourceFilter(path, path, &source);           // reads the file (wide name)
//     source->FindPin(L"Output", &pin);
//     graph->Render(pin);                                    // opens the audio device, decodes
//     seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr,
//                           AM_SEEKING_NoPositioning);
//     control->Run();                                        // plays once, on SDL's audio thread
//
// What it does and does not do:
// - Every call returns a result code; nothing throws or writes to the program's trace.
// - Reference counting as in COM: every interface handed out carries one reference that the
//   receiver releases. The graph, its control and its seeking interface are one object with one
//   count; releasing its last reference stops the music and closes the audio device.
// - A source filter holds the file's bytes; its one pin is "Output". Rendering the pin opens the
//   audio device (failure: VFW_E_NO_AUDIO_HARDWARE) and decodes the run of whole MPEG audio
//   frames in the bytes (failure, also when there are fewer than two: VFW_E_UNSUPPORTED_STREAM);
//   a file that cannot be read fails AddSourceFilter.
// - Only the pin rendered last plays; Run plays it once from the position set, to its end (a
//   position at or past the end plays nothing). Pause holds it; Run after Pause goes on.
// - Paths are the file system's bytes, passed through unchanged; only regular files are read.
// - Opening the audio device writes nothing to standard error (ALSA's reports of a missing
//   sound card are dropped).
// - COM apartments do not exist here: CoInitializeEx only reports S_OK, then S_FALSE.
#pragma once

#include "platform/core/wintypes.h"

#include <cstdint>

using LONGLONG = std::int64_t;

struct GUID {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};
using CLSID = GUID;
using IID = GUID;
bool operator==(const GUID& a, const GUID& b);

extern const CLSID CLSID_FilterGraph;
extern const IID IID_IGraphBuilder;
extern const IID IID_IMediaControl;
extern const IID IID_IMediaSeeking;
extern const IID IID_IBasicAudio;

constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;

constexpr DWORD AM_SEEKING_NoPositioning = 0x0;
constexpr DWORD AM_SEEKING_AbsolutePositioning = 0x1;

constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216u);
constexpr HRESULT VFW_E_NOT_IN_GRAPH = static_cast<HRESULT>(0x8004025Fu);
constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = static_cast<HRESULT>(0x80040265u);
constexpr HRESULT VFW_E_NO_AUDIO_HARDWARE = static_cast<HRESULT>(0x80040256u);
constexpr HRESULT VFW_E_WRONG_STATE = static_cast<HRESULT>(0x80040227u);
constexpr HRESULT HRESULT_FILE_NOT_FOUND = static_cast<HRESULT>(0x80070002u);
constexpr HRESULT HRESULT_ACCESS_DENIED = static_cast<HRESULT>(0x80070005u);

// The graph's internals; the interfaces below are views of it.
struct mediaGraph;
struct mediaSource;
struct mediaEnumeration;

HRESULT CoInitializeEx(void* reserved, DWORD coInit);
// Only CLSID_FilterGraph exists; asking it for IID_IGraphBuilder, IID_IMediaControl,
// IID_IMediaSeeking or IID_IBasicAudio gives that interface. Fails with REGDB_E_CLASSNOTREG when
// the media library cannot start (no MP3 decoder).
HRESULT CoCreateInstance(const CLSID& clsid, void* outer, DWORD context, const IID& iid,
                         void** out);

class IPin {
public:
    ULONG AddRef();
    ULONG Release();
    mediaSource* source; // the filter the pin belongs to
};

class IBaseFilter {
public:
    ULONG AddRef();
    ULONG Release();
    // "Output" is the only pin.
    HRESULT FindPin(LPCWSTR id, IPin** pin);
    mediaSource* source;
};

class IEnumFilters {
public:
    ULONG AddRef();
    ULONG Release();
    // Fetches up to count filters (each with a reference); S_FALSE when fewer were left.
    HRESULT Next(ULONG count, IBaseFilter** filters, ULONG* fetched);
    // S_FALSE when fewer than count were left to skip.
    HRESULT Skip(ULONG count);
    HRESULT Reset();
    mediaEnumeration* state;
};

class IGraphBuilder {
public:
    HRESULT QueryInterface(const IID& iid, void** out);
    ULONG AddRef();
    ULONG Release();
    // Reads the file into a new source filter that joins the graph under the given name. The
    // file name's characters are the path's bytes (a character above 255 names no file).
    HRESULT AddSourceFilter(LPCWSTR file, LPCWSTR name, IBaseFilter** filter);
    HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name);
    HRESULT RemoveFilter(IBaseFilter* filter);
    HRESULT EnumFilters(IEnumFilters** enumerator);
    HRESULT Render(IPin* pin);
    mediaGraph* graph;
};

class IMediaControl {
public:
    HRESULT QueryInterface(const IID& iid, void** out);
    ULONG AddRef();
    ULONG Release();
    HRESULT Run();
    // Holds the music where it is; Run goes on from there, unless a new position was set.
    HRESULT Pause();
    HRESULT Stop();
    mediaGraph* graph;
};

class IMediaSeeking {
public:
    HRESULT QueryInterface(const IID& iid, void** out);
    ULONG AddRef();
    ULONG Release();
    // Positions in 100-nanosecond units. Needs a rendered pin (else VFW_E_WRONG_STATE).
    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags);
    mediaGraph* graph;
};

class IBasicAudio {
public:
    HRESULT QueryInterface(const IID& iid, void** out);
    ULONG AddRef();
    ULONG Release();
    // The graph's volume in hundredths of a decibel, from -10000 (silence) to 0 (as the file
    // is, the default); E_INVALIDARG outside. It holds for whatever plays, now and later.
    HRESULT put_Volume(long volume);
    HRESULT get_Volume(long* volume);
    mediaGraph* graph;
};
