// The demo's data: the files it reads from the folder it plays from, under the names it reads them
// by. The generator writes these files (tools/assets) and lists them in manifestFile, which is
// what is installed, copied beside the Windows programs and packed into the page.
#pragma once

// The image files in the order start-up loads them: nine before the generated textures, ten after.
inline constexpr int imageFileCount = 19;
inline constexpr const char* imageFiles[imageFileCount] = {
    "intehakkors.png",   "intehakkors2.png", "intehakkors3.png", "intehakkors4.png",
    "intehakkors5.png",  "greets.png",       "qev.png",          "bush.png",
    "bush2.png",         "cloud.jpg",        "star.jpg",         "paskkruka.jpg",
    "data/im1.png",      "data/im2.png",     "data/im3.png",     "data/im4.png",
    "data/endimage.png", "data/zefhead.png", "data/zefkuk.png",
};

inline constexpr const char* soundtrackFile = "brumvalp.mp3";

// Every data file, one relative path a line; written last, so its presence says the data is whole.
inline constexpr const char* manifestFile = ".qev-files";
