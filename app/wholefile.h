// A file written whole or not at all: the bytes go to a name beside it first, every write and the
// close are checked, and only a whole file is renamed to its name (which it then replaces in one
// step). A program's outputs (a capture's frames, a screenshot) are never left cut off.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

// A name beside `file` in its folder, the tag before the extension: "frame.writing.png" for
// "frame.png" and ".writing". On the same file system, so that a rename replaces the file in one
// step; the extension kept, since an encoder may read the container from it.
std::filesystem::path besideName(const std::filesystem::path& file, const char* tag);
// The name a file is written under until it is whole: besideName(file, ".writing").
std::filesystem::path writingName(const std::filesystem::path& file);

// Writes the bytes as `file` through its writing name. Empty, or the system's reason for the
// failure; the temporary is removed then, and a file already under the name is left as it was.
std::string writeWholeFile(const std::filesystem::path& file, const void* bytes, std::size_t size);

// Renames a whole temporary to `as`; empty, or the reason (the temporary is removed then).
std::string keepWhole(const std::filesystem::path& temporary, const std::filesystem::path& as);
