// The soundtrack player: one media graph, into which play puts a file's source, rewinds it and
// runs it. Start-up initialises it once (through initOrThrow) and plays the soundtrack once; the
// music then plays on the media library's own thread, and nothing reads, stops or loops it.
//
//     musicplayer music;          // kept for the whole run; nothing releases it
//     music.initOrThrow();        // a graph that cannot be made ends the program
//     music.play("brumvalp.mp3"); // a missing or unplayable file leaves the demo silent
#pragma once

#include <dshow.h>

class musicplayer {
public:
    // Creates the graph and its control and seeking interfaces. Returns 0, or the first failure.
    HRESULT init();
    // Runs init; a failure throws "auto throw(d3d)".
    void initOrThrow();
    // Plays the file named relative to the working directory once from its start, replacing
    // whatever source played before. Reports nothing: any failure leaves the graph silent.
    void play(const char* fileName);

    IGraphBuilder* graph = nullptr;
    IMediaControl* control = nullptr;
    IMediaSeeking* seeking = nullptr;
    IBaseFilter* currentSource = nullptr; // the source that plays now
    IBaseFilter* newSource = nullptr;     // the source being added, only during play

private:
    HRESULT swapSource(LPCWSTR path, IPin** pin);
    HRESULT removeCurrentSource();
};
