/*
 * Finds 1-based line numbers in source files by searching for a piece of text, and turns a missing
 * or ambiguous match into a test failure.
 */
#include "tests/support/source.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace qevtest {

namespace {

// An unreadable file fails the test and yields no lines, so the search that follows returns 0.
std::vector<std::string> linesOf(const std::string& file)
{
    std::ifstream in(std::string(QEV_SOURCE_DIR) + "/" + file);
    EXPECT_TRUE(in.good()) << file;
    std::vector<std::string> lines;
    for (std::string text; std::getline(in, text);)
        lines.push_back(text);
    return lines;
}

int uniqueLine(const std::vector<std::string>& lines, const std::string& file,
               const std::string& needle)
{
    int found = 0, matches = 0;
    // Counts lines, not occurrences, so a needle found twice on one line is still unique.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(needle) != std::string::npos) {
            found = int(i) + 1;
            ++matches;
        }
    }
    EXPECT_EQ(matches, 1) << "'" << needle << "' in " << file;
    return matches == 1 ? found : 0;
}

} // namespace

int sourceLine(const std::string& file, const std::string& needle)
{
    return uniqueLine(linesOf(file), file, needle);
}

int throwLine(const std::string& file, const std::string& needle)
{
    const std::vector<std::string> lines = linesOf(file);
    const int from = uniqueLine(lines, file, needle);
    if (from == 0)
        return 0;
    // `from` is 1-based, so from - 1 is the index of the needle's own line, which is itself the
    // answer if it names a macro.
    for (size_t i = size_t(from) - 1; i < lines.size(); ++i) {
        if (lines[i].find("QEV_THROW") != std::string::npos ||
            lines[i].find("QEV_CHECK") != std::string::npos)
            return int(i) + 1;
    }
    ADD_FAILURE() << "no throw site after '" << needle << "' in " << file;
    return 0;
}

} // namespace qevtest
