// The program's two exception types, the error record behind them and the throw macros.
//
// Every failure throws qev_d3d::exception by value; constructing one fills the process-wide
// errorRecord, which the program entry reads when it shows the error dialog. A quit request
// (Escape, the close box) travels as qev_d3d::quitException. Throw sites use the macros below, so
// the file tag (".\name": the source file's name without folder and extension) and the line come
// from the site itself:
//
//     if (hr != D3D_OK) QEV_THROW_D3D();
//     QEV_CHECK_D3D(device->CreateTexture(...));
//     if (!buffer) QEV_THROW_LOGIC();
//     if (polygons < 12) QEV_THROW("keffo biatch, add more pollys, cheap bastard");
#pragma once

#include <cstdint>
#include <string>

namespace qev_d3d {

struct errorRecordData {
    char message[1024];
    std::int32_t line;
    char file[1024];
};

// The latest failure; starts empty (both texts empty, line 0).
extern errorRecordData errorRecord;

class exception {
public:
    // Absent texts become "unknown error" and "unknown file"; both are cut to 1023 characters.
    exception(const char* message, const char* file, std::int32_t line);
};

class quitException {
public:
    explicit quitException(std::int32_t status) : status(status) {}
    std::int32_t status;
};

// ".\name" for a compiler path such as "/src/qev/d3d/dxdevice.cpp".
std::string fileTag(const char* path);

} // namespace qev_d3d

#define QEV_THROW(message)                                                                         \
    throw ::qev_d3d::exception((message), ::qev_d3d::fileTag(__FILE__).c_str(), __LINE__)
#define QEV_THROW_D3D() QEV_THROW("auto throw(d3d)")
#define QEV_THROW_LOGIC() QEV_THROW("auto throw(logic)")
// Direct3D results are checked for exactly D3D_OK (0).
#define QEV_CHECK_D3D(call)                                                                        \
    do {                                                                                           \
        if ((call) != 0)                                                                           \
            QEV_THROW_D3D();                                                                       \
    } while (0)
