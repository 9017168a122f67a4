#include "tests/support/source.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qevtest {

int sourceLine(const std::string& file, const std::string& needle)
{
    std::ifstream in(std::string(QEV_SOURCE_DIR) + "/" + file);
    EXPECT_TRUE(in.good()) << file;
    std::string text;
    int number = 0, found = 0, matches = 0;
    while (std::getline(in, text)) {
        ++number;
        if (text.find(needle) != std::string::npos) {
            found = number;
            ++matches;
        }
    }
    EXPECT_EQ(matches, 1) << "'" << needle << "' in " << file;
    return matches == 1 ? found : 0;
}

} // namespace qevtest
