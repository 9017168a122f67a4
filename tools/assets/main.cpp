// qev-assets OUTPUT_FOLDER [FACE_NAME FACE_FILE]: writes every image and the soundtrack that the
// demo loads, under the names it loads them by, into OUTPUT_FOLDER (and its data/ subfolder),
// copies the captions' face to fonts/FACE_NAME, and lists what it wrote in the manifest.
#include "demo/datafiles.h"
#include "tools/assets/images.h"
#include "tools/assets/mp3.h"
#include "tools/assets/soundtrack.h"
#include "tools/assets/synth.h"

#include <SDL_image.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

namespace {

// The canvas lives only for this call, so a run holds one finished picture at a time. Exceptions
// from a painter, such as a missing font, pass through to main.
bool writeImage(const qev_assets::imageAsset& asset, const std::filesystem::path& folder,
                std::string& error)
{
    qev_assets::canvas image = asset.paint();
    std::string path = (folder / asset.name).string();
    switch (asset.format) {
    case qev_assets::imageFormat::png: return qev_assets::savePng(image, path, false, error);
    case qev_assets::imageFormat::pngWithAlpha:
        return qev_assets::savePng(image, path, true, error);
    case qev_assets::imageFormat::jpeg: return qev_assets::saveJpeg(image, path, 92, error);
    }
    return false;
}

bool copyFace(const std::filesystem::path& file, const std::filesystem::path& to,
              std::string& error)
{
    std::error_code failed;
    std::filesystem::create_directories(to.parent_path(), failed);
    // One error code serves both steps: if the folder cannot be made, the copy is skipped and the
    // folder's error is the one reported. An existing copy of the face is replaced, so runs can be
    // repeated.
    if (!failed)
        std::filesystem::copy_file(file, to, std::filesystem::copy_options::overwrite_existing,
                                   failed);
    if (failed)
        error = file.string() + ": " + failed.message();
    return !failed;
}

bool writeManifest(const std::filesystem::path& folder, const std::vector<std::string>& files,
                   std::string& error)
{
    std::ofstream manifest(folder / manifestFile);
    for (const std::string& name : files)
        manifest << name << '\n';
    // Closing flushes the buffered names, and a failed flush marks the stream. Testing after the
    // close therefore catches a failed open, write or flush alike.
    manifest.close();
    if (!manifest)
        error = (folder / manifestFile).string() + ": cannot write";
    return bool(manifest);
}

bool writeSoundtrack(const std::filesystem::path& path, std::string& error)
{
    std::vector<std::uint8_t> bytes =
        qev_assets::encodeMp3(qev_assets::renderSoundtrack(), qev_assets::sampleRate);
    // An empty result means the encoder failed. Returning before the file is opened leaves an
    // earlier soundtrack untouched.
    if (bytes.empty()) {
        error = "the MP3 encoder failed";
        return false;
    }
    // Binary mode keeps newline bytes inside the MP3 data from being translated on platforms that
    // do so.
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        error = path.string() + ": cannot write";
        return false;
    }
    return true;
}

} // namespace

// Exits with 2 for wrong arguments, 1 for a failure while writing and 0 on success. Three
// arguments in argc, a face name without its file, count as wrong usage.
int main(int argc, char** argv)
{
    // An option is not a folder: "--help" would otherwise be filled with images.
    if ((argc != 2 && argc != 4) || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: qev-assets OUTPUT_FOLDER [FACE_NAME FACE_FILE]\n");
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    const std::filesystem::path folder = argv[1];
    std::error_code made;
    // Creates the output folder too, as the parent of data; folders that already exist are not an
    // error.
    std::filesystem::create_directories(folder / "data", made);
    if (made) {
        std::fprintf(stderr, "qev-assets: %s: %s\n", (folder / "data").c_str(),
                     made.message().c_str());
        return 1;
    }
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    std::string error;
    bool ok = true;
    std::vector<std::string> written;
    // Exceptions end up in the same error and ok pair as returned failures, so IMG_Quit runs on
    // either path.
    try {
        for (const qev_assets::imageAsset& asset : qev_assets::imageAssets()) {
            ok = writeImage(asset, folder, error);
            if (!ok)
                break;
            written.push_back(asset.name);
        }
        // The assignment inside the condition is intended: ok takes the result, so a failure here
        // also skips the face and the manifest.
        if (ok && (ok = writeSoundtrack(folder / soundtrackFile, error)))
            written.push_back(soundtrackFile);
        if (ok && argc == 4) {
            const std::string face = std::string("fonts/") + argv[2];
            if ((ok = copyFace(argv[3], folder / face, error)))
                written.push_back(face);
        }
        // The manifest comes last and lists only files already written. After a failure, files
        // finished earlier stay on disk but no new manifest is made.
        if (ok)
            ok = writeManifest(folder, written, error);
    } catch (const std::exception& failure) {
        error = failure.what();
        ok = false;
    }
    IMG_Quit();
    if (!ok) {
        std::fprintf(stderr, "qev-assets: %s\n", error.c_str());
        return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("qev-assets: %zu images and the soundtrack written to %s in %.1f s\n",
                qev_assets::imageAssets().size(), folder.c_str(), seconds);
    return 0;
}
