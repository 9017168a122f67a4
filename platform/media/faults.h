// Test seam of the media graph: makes the next call of a named operation fail.
//
//     mediaFailNext("Render", VFW_E_NO_AUDIO_HARDWARE);   // the next Render returns it
//
// Names are the operations' own: "CoInitializeEx", "CoCreateInstance", "QueryInterface",
// "AddSourceFilter", "FindPin", "Stop", "EnumFilters", "RemoveFilter", "AddFilter", "Render",
// "SetPositions", "Run", "Pause". An injected failure fires once, before the call does anything.
#pragma once

#include "platform/core/wintypes.h"

void mediaFailNext(const char* call, HRESULT result);
void mediaClearFaults();
