// The asset generator run twice, each into a fresh temporary folder, once per test program.
#pragma once

#include <string>

struct generatedRuns {
    std::string first, second; // output folders, empty when a run failed
    int firstStatus = -1, secondStatus = -1;
};

const generatedRuns& generated();
