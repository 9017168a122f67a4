// The program's needs beyond the platform's own names, over the real platform.
#include "platformextras.h"

#include <objbase.h>
#include <shlobj.h>

// Call it straight after the failed call, since another system call may replace the error code.
// Returns an empty string when the system has no text for it.
std::string lastErrorText()
{
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM,
        nullptr, GetLastError(), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<char*>(&text), 0, nullptr);
    // The system allocated this buffer, so the text is copied before LocalFree, which accepts
    // null.
    std::string result = length && text ? std::string(text, length) : std::string();
    LocalFree(text);
    return result;
}

HBITMAP CreateDIBSection(HDC dc, int width, int height, void** bits)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A positive height means the rows are stored bottom up: the first one in bits is the lowest.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(dc, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

// A shorter overload that fills in the remaining arguments of the system function of the same
// name.
HFONT CreateFontA(int height, int weight, const char* face)
{
    return CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH,
                       face);
}

BOOL ExtTextOutA(HDC dc, int x, int y, const char* text, UINT count)
{
    return ExtTextOutA(dc, x, y, 0, nullptr, text, count, nullptr);
}

bool qev_platform::setRenderScale(int k)
{
    return k == 1;
}

std::filesystem::path qev_platform::picturesFolder()
{
    PWSTR folder = nullptr;
    std::filesystem::path result;
    if (SHGetKnownFolderPath(FOLDERID_Pictures, 0, nullptr, &folder) == S_OK && folder)
        result = folder;
    // The folder string must be freed whether or not the call succeeded; null is accepted.
    CoTaskMemFree(folder);
    return result;
}

void qev_platform::offerPicture(const std::filesystem::path&) {}
