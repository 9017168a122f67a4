// The image files prepared ahead on a worker thread: each the same as the loader makes on demand,
// good or refused; only the next listed path served; and no worker left running once a list is
// done or abandoned (under the sanitizers, nothing leaked or touched after it is freed).
#include "platform/d3dx/imageprefetch.h"

#include "tests/support/imagefiles.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class imagePrefetch : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    std::string writeBytes(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }

    // A 1024 × 1024 PNG: with its levels, more than half of what the worker leaves waiting.
    std::string writeLargePng(const std::string& name) const
    {
        std::vector<std::uint32_t> rgba(1024 * 1024);
        for (std::size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = std::uint32_t(i * 2654435761u) | 0xFF000000u;
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        png.width = png.height = 1024;
        png.format = PNG_FORMAT_RGBA;
        const std::string path = (dir / name).string();
        EXPECT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, rgba.data(), 0, nullptr))
            << png.message;
        return path;
    }

    const fs::path dir = fs::temp_directory_path() / ("qev-prefetch-" + std::to_string(getpid()));
};

// The threads of this process that are running.
std::size_t runningThreads()
{
    return std::size_t(std::distance(fs::directory_iterator("/proc/self/task"), {}));
}

TEST_F(imagePrefetch, eachListedFileIsPreparedAsTheLoaderPreparesItOnDemand)
{
    struct listed {
        std::string path;
        bool loads;
    };
    std::vector<listed> files;
    for (const qevtest::imageFile& file : qevtest::imageVariants())
        files.push_back({writeBytes(file.name, file.bytes), file.loads});
    const std::string png = qevtest::imageVariants().front().bytes;
    files.push_back({(dir / "missing.png").string(), false});
    files.push_back({writeBytes("cut.png", png.substr(0, png.size() / 2)), false});
    fs::create_directories(dir / "folder.png");
    files.push_back({(dir / "folder.png").string(), false});

    std::vector<std::string> paths;
    for (const listed& file : files)
        paths.push_back(file.path);
    imageprefetch prefetch(paths);
    for (const listed& file : files) {
        SCOPED_TRACE(file.path);
        // Made here while the worker decodes the next files, JPEGs among them.
        const preparedImage onDemand = prepareImageFile(file.path.c_str());
        const std::optional<preparedImage> prepared = prefetch.take(file.path.c_str());
        ASSERT_TRUE(prepared.has_value());
        EXPECT_EQ(*prepared, onDemand);
        EXPECT_EQ(prepared->levels.empty(), !file.loads);
    }
    EXPECT_TRUE(prefetch.over());
}

TEST_F(imagePrefetch, onlyTheNextListedPathIsServed)
{
    const std::string png = qevtest::imageVariants().front().bytes;
    const std::string a = writeBytes("a.png", png), b = writeBytes("b.png", png),
                      c = writeBytes("c.png", png), other = writeBytes("other.png", png);
    const struct {
        const char* name;
        std::vector<std::string> asked;
        std::vector<bool> served;
        bool over;
    } cases[] = {
        {"in order", {a, b, c}, {true, true, true}, true},
        {"an unlisted path between", {a, other, b, c}, {true, false, true, true}, true},
        {"the same path again", {a, a, b}, {true, false, true}, false},
        {"out of order, which ends the list", {a, c, b}, {true, false, false}, true},
        {"out of order first", {b, a, c}, {false, false, false}, true},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        imageprefetch prefetch({a, b, c});
        for (std::size_t i = 0; i < t.asked.size(); ++i)
            EXPECT_EQ(prefetch.take(t.asked[i].c_str()).has_value(), t.served[i]) << "load " << i;
        EXPECT_EQ(prefetch.over(), t.over);
    }
}

// The program's hint through the loader's entry points: a list taken whole, one replaced by a new
// hint and one abandoned out of order each leave no worker behind, whether it was preparing a
// file or waiting for room; the last hint is left for the program's exit to end.
TEST_F(imagePrefetch, aListDoneOrAbandonedLeavesNoWorkerRunning)
{
    std::vector<std::string> large;
    for (int i = 0; i < 5; ++i)
        large.push_back(writeLargePng("large" + std::to_string(i) + ".png"));
    std::vector<const char*> list;
    for (const std::string& path : large)
        list.push_back(path.c_str());
    const std::size_t alone = runningThreads();

    prefetchImageFiles(list);
    for (const char* path : list)
        ASSERT_TRUE(takePrefetchedImage(path).has_value());
    EXPECT_EQ(runningThreads(), alone) << "taken whole";

    prefetchImageFiles(list);
    ASSERT_TRUE(takePrefetchedImage(list[0]).has_value());
    prefetchImageFiles(std::span(list).first(1));
    ASSERT_TRUE(takePrefetchedImage(list[0]).has_value());
    EXPECT_EQ(runningThreads(), alone) << "replaced, then taken whole";

    prefetchImageFiles(list);
    ASSERT_TRUE(takePrefetchedImage(list[0]).has_value());
    EXPECT_FALSE(takePrefetchedImage(list[2]).has_value());
    EXPECT_EQ(runningThreads(), alone) << "abandoned out of order";
    EXPECT_FALSE(takePrefetchedImage(list[1]).has_value());

    prefetchImageFiles(list);
    ASSERT_TRUE(takePrefetchedImage(list[0]).has_value());
}

} // namespace
