#include "demo/captions.h"

// Blocks 1 to 3 are quoted verses, block 4 the signature and a closing remark.
const captionLine captionLines[captionLineCount] = {
    {"\"Ur dimman stiger molnet, ljust och vitt,\n", 1, true, 0, 3},
    {"\ndet dansar runt i m\xF6rkret,", 1, false, 1, 4},
    {"\n\noch allt som en g\xE5ng var ditt blir mitt,", 1, false, 3, 6},
    {"\n\n\ntills natten sakta tar oss hem.\"\n", 1, true, 4, 7},

    {"\"Vi for igenom ljusets l\xE5nga, tr\xE5nga r\xF6r,\n", 2, true, 0, 3},
    {"\nd\xE4r stj\xE4rnorna var streck av eld,", 2, false, 1, 4},
    {"\n\noch ingen fr\xE5gar oss vart vi \xE4r p\xE5 v\xE4g eller varf\xF6r,", 2, false, 3, 6},
    {"\n\n\nf\xF6rr\xE4n gryningen t\xE4nder oss.\"\n", 2, true, 5, 7},

    {"\"Se, bilderna glider\n", 3, true, 0, 3},
    {"\nf\xF6rbi som en dr\xF6m,", 3, false, 1, 4},
    {"\n\noch stannar vid den allra sista.", 3, false, 3, 6},

    {"Molnfararen", 4, false, 7, 10},
    {"\nTack f\xF6r att ni tittade!", 4, false, 10, 12},
};
