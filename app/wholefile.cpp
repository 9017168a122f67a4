/*
 * Puts bytes on disk through a sibling temporary: writeWholeFile fills it, then keepWhole renames
 * it or removes it. Both return an empty string for success.
 */
#include "app/wholefile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

fs::path besideName(const fs::path& file, const char* tag)
{
    return file.parent_path() / (file.stem().string() + tag + file.extension().string());
}

fs::path writingName(const fs::path& file)
{
    return besideName(file, ".writing");
}

std::string keepWhole(const fs::path& temporary, const fs::path& as)
{
    std::error_code e;
    fs::rename(temporary, as, e);
    if (!e)
        return {};
    const std::string reason = e.message();
    // The reason is already copied out, since remove overwrites e.
    fs::remove(temporary, e);
    return reason;
}

std::string writeWholeFile(const fs::path& file, const void* bytes, std::size_t size)
{
    const fs::path temporary = writingName(file);
    std::FILE* out = std::fopen(temporary.string().c_str(), "wb");
    // EIO stands in when errno is 0, or a failed open would count as success.
    int error = out ? 0 : (errno ? errno : EIO);
    if (out) {
        if (std::fwrite(bytes, 1, size, out) != size)
            error = errno;
        // Closing flushes buffered bytes, so a write error may surface only here; an earlier error
        // wins.
        if (std::fclose(out) != 0 && !error)
            error = errno;
    }
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return std::strerror(error);
    }
    return keepWhole(temporary, file);
}
