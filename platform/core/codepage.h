// The platform's code page for text: Windows-1252. The program's own strings (captions, trace
// lines) hold its bytes, as they would on the platform the program was written for; the text
// renderer and the debugger channel read them through it. Paths are not text here: they pass as
// bytes (see MultiByteToWideChar).
#pragma once

#include <string>
#include <string_view>

namespace qev_platform {

// The character a Windows-1252 byte stands for.
char32_t unicodeOf(unsigned char code);

// Windows-1252 text as UTF-8, the encoding of this platform's terminals and logs.
std::string utf8FromCodePage(std::string_view text);

} // namespace qev_platform
