// The API's formats by name, for the trace: the one table that both the display's format
// decisions (dxbase) and the device's render targets (dxdevice) read.
#pragma once

#include <d3d9.h>

struct formatName {
    DWORD format;
    const char* name;
};
// Every format of the API in its order of declaration, named by its identifier.
extern const formatName formatNames[60];

// Writes the label (if present) as one trace line, then the format's name if it is in the table.
void logFormat(DWORD format, const char* label);
