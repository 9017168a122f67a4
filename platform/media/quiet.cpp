#include "platform/media/quiet.h"

#include <dlfcn.h>
#include <mpg123.h>

#include <utility>

namespace qev_platform {

namespace {

// ALSA reports a missing sound card on standard error, the program's trace, before SDL hears
// of the failure. Its error handler is replaced by one that drops the reports; the library is
// the one SDL loads (same name), kept loaded so the handler stays in place.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

} // namespace

void quietenAudioLibraries()
{
    static bool done = false;
    if (std::exchange(done, true))
        return;
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!alsa)
        return;
    using handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using setHandler = int (*)(handler);
    if (auto set = reinterpret_cast<setHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(&ignoreAlsaError);
}

} // namespace qev_platform

// The mixer makes its MP3 decoder with mpg123_new and leaves the decoder's notes and errors about
// damaged frames on standard error, the program's trace. This definition comes first in the
// process's symbol lookup, so the mixer's call lands here: the library's own mpg123_new makes
// the decoder, which is then told to keep quiet.
extern "C" mpg123_handle* mpg123_new(const char* decoder, int* error)
{
    using makeDecoder = mpg123_handle* (*)(const char*, int*);
    static const auto make = reinterpret_cast<makeDecoder>(dlsym(RTLD_NEXT, "mpg123_new"));
    if (!make) {
        if (error)
            *error = MPG123_ERR;
        return nullptr;
    }
    mpg123_handle* handle = make(decoder, error);
    if (handle)
        mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    return handle;
}
