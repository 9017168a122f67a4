// The pictures of a page: written into its memory file system, then offered to the viewer as a
// download under the file's name.
#include "platform/core/pictures.h"

#include <emscripten.h>

namespace qev_platform {

std::filesystem::path picturesFolder()
{
    return "/tmp";
}

void offerPicture(const std::filesystem::path& file)
{
    const std::string path = file.string(), name = file.filename().string();
    // JavaScript, which the formatter would take for C++ (it splits `=>`).
    // clang-format off
    EM_ASM(
        {
            const path = UTF8ToString($0);
            const name = UTF8ToString($1);
            const blob = new Blob([FS.readFile(path)], {type : 'image/png'});
            FS.unlink(path);
            const link = document.createElement('a');
            link.href = URL.createObjectURL(blob);
            link.download = name;
            document.body.appendChild(link);
            link.click();
            link.remove();
            setTimeout(() => URL.revokeObjectURL(link.href), 10000);
        },
        path.c_str(), name.c_str());
    // clang-format on
}

} // namespace qev_platform
