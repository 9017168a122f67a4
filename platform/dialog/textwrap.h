// The statics' word wrap, apart from any font so that its rules can be read and tested alone.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

// Greedy word wrap: a line ends at the last space that lets it fit; a word wider than the line
// is cut where it overflows. The spaces at a break are dropped, on both sides of it.
template <class measure>
std::vector<std::string> wrapLines(const std::string& text, int width, measure widthOf)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start, lastSpace = std::string::npos;
        while (end < text.size() && widthOf(text.substr(start, end + 1 - start)) <= width) {
            if (text[end] == ' ')
                lastSpace = end;
            ++end;
        }
        if (end == text.size()) {
            lines.push_back(text.substr(start));
            break;
        }
        if (text[end] == ' ')
            lastSpace = end;
        const std::size_t cut =
            lastSpace != std::string::npos ? lastSpace : std::max(end, start + 1);
        std::size_t last = cut;
        while (last > start && text[last - 1] == ' ')
            --last;
        lines.push_back(text.substr(start, last - start));
        start = cut;
        while (start < text.size() && text[start] == ' ')
            ++start;
    }
    return lines;
}
