#include "demo/playmusic.h"

#include "app/exception.h"

#include <string>
#include <vector>
#include <windows.h>

namespace {
// Longest full path the player accepts; a longer one counts as a missing file.
constexpr std::size_t maxPath = 260;
} // namespace

HRESULT musicplayer::init()
{
    HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(result))
        return result;
    result = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, IID_IGraphBuilder,
                              reinterpret_cast<void**>(&graph));
    if (FAILED(result))
        return result;
    result = graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    if (FAILED(result))
        return result;
    result = graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
    if (FAILED(result))
        return result;
    return 0;
}

void musicplayer::initOrThrow()
{
    if (init() < 0)
        QEV_THROW_D3D();
}

// Rebuilds the graph without the current source: every filter is taken out and all but the
// current source are put back.
HRESULT musicplayer::removeCurrentSource()
{
    IEnumFilters* enumerator = nullptr;
    HRESULT result = graph->EnumFilters(&enumerator);
    if (FAILED(result))
        return result;
    ULONG count = 0;
    while (enumerator->Skip(1) == S_OK)
        ++count;
    std::vector<IBaseFilter*> filters(count, nullptr);
    enumerator->Reset();
    ULONG fetched = 0;
    while (fetched < count && enumerator->Next(1, &filters[fetched], nullptr) == S_OK)
        ++fetched;
    enumerator->Release();

    for (ULONG i = 0; i < fetched; ++i) {
        if (SUCCEEDED(result))
            result = graph->RemoveFilter(filters[i]);
        if (SUCCEEDED(result) && filters[i] != currentSource)
            result = graph->AddFilter(filters[i], nullptr);
        filters[i]->Release(); // also after a failure, so that no fetched filter leaks
    }
    return result;
}

// Adds the file's source and renders its output; the first failing call ends it with its result.
HRESULT musicplayer::swapSource(LPCWSTR path, IPin** pin)
{
    HRESULT result = graph->AddSourceFilter(path, path, &newSource);
    if (FAILED(result))
        return result;
    result = newSource->FindPin(L"Output", pin);
    if (FAILED(result))
        return result;
    result = control->Stop();
    if (FAILED(result))
        return result;
    result = removeCurrentSource();
    if (FAILED(result))
        return result;
    if (currentSource) {
        currentSource->Release();
        currentSource = nullptr;
    }
    result = graph->Render(*pin);
    if (FAILED(result))
        return result;
    currentSource = newSource;
    newSource = nullptr;
    return result;
}

void musicplayer::play(const char* fileName)
{
    if (!graph || !fileName)
        return;
    char directory[maxPath + 1];
    const DWORD length = GetCurrentDirectoryA(sizeof directory, directory);
    if (length == 0 || length >= sizeof directory)
        return;
    const std::string path = std::string(directory) + "/" + fileName;
    if (path.size() > maxPath)
        return;

    // The media calls take the path in the wide form of the system's code page.
    std::vector<WCHAR> widePath(path.size() + 1);
    if (MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, widePath.data(),
                            static_cast<int>(widePath.size())) == 0)
        return;
    IPin* pin = nullptr;
    const HRESULT result = swapSource(widePath.data(), &pin);
    if (pin)
        pin->Release();
    if (newSource) {
        newSource->Release();
        newSource = nullptr;
    }
    if (SUCCEEDED(result)) {
        LONGLONG start = 0;
        if (SUCCEEDED(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr,
                                            AM_SEEKING_NoPositioning)))
            control->Run();
    }
}
