// Textures, vertex buffers, index buffers and meshes on the Direct3D stand-in: what reaches the
// Direct3D resources (read back), the traces, the chunking, the draws (pixels read back) and the
// failures.
#include "d3d/dxindexbuffer.h"
#include "d3d/dxtexture.h"
#include "d3d/dxvertexbuffer.h"
#include "d3d/mesh.h"

#include "gpu_fixture.h"

#include <cstring>
#include <memory>

namespace {

// [SECTION] Textures

// The texels of one level, read through a lock.
std::vector<std::uint32_t> levelTexels(IDirect3DTexture9* t, UINT level)
{
    // Assumes a format of four bytes per texel. The rows are copied one at a time because Pitch,
    // the byte distance between locked rows, may be larger than Width * 4; the result is packed,
    // so texel (x, y) sits at y * Width + x.
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(t->GetLevelDesc(level, &desc), D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(t->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<std::uint32_t> out(std::size_t(desc.Width) * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y)
        std::memcpy(&out[std::size_t(y) * desc.Width],
                    static_cast<unsigned char*>(locked.pBits) + y * locked.Pitch, desc.Width * 4);
    t->UnlockRect(level);
    return out;
}

// Eight levels from 256 are 256, 128, 64, 32, 16, 8, 4 and 2, so -1 stops one level short of the 1
// x 1 end that 0 reaches. Each level must match reduceImage applied to the previous expected
// level, so rounding losses add up in both the same way.
TEST(texture, levelsMinusOneMakeEightLevelsEachReducedFromThePreviousOne)
{
    std::vector<std::uint32_t> image(256 * 256);
    // The product is cut to 32 bits. As the multiplier is odd, no two texels get the same value,
    // so a swapped row or a shifted texel shows up in the comparison.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = std::uint32_t(i * 2654435761u);
    texture t(testDevice(), image.data(), 256, 256, -1);
    // The member keeps the requested value, not the resolved count; the real count comes from the
    // Direct3D texture.
    EXPECT_EQ(t.levels, -1);
    ASSERT_EQ(t.d3dTexture->GetLevelCount(), 8u);
    std::vector<std::uint32_t> expected = image;
    for (UINT k = 0; k < 8; ++k) {
        const int size = 256 >> k;
        // The arguments are the size of the source, not of the result: for k = 1 size is 128 and
        // the image passed in is 256 x 256. Level 0 is compared unreduced.
        if (k > 0)
            expected = reduceImage(expected, size * 2, size * 2);
        D3DSURFACE_DESC desc{};
        t.d3dTexture->GetLevelDesc(k, &desc);
        EXPECT_EQ(desc.Width, UINT(size));
        EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8) << "the back buffer's format";
        const auto got = levelTexels(t.d3dTexture, k);
        ASSERT_EQ(got.size(), expected.size());
        // The top byte is masked off because X8R8G8B8 gives it no meaning.
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i] & 0xFFFFFF, expected[i] & 0xFFFFFF) << "level " << k << " texel " << i;
    }
}

TEST(texture, levelsZeroMakeTheFullChainDownToOneTexel)
{
    // A 64 x 64 image has seven levels: 64, 32, 16, 8, 4, 2 and 1. White shows the rounding: 255
    // halves to 127, two of those add up to 254, and 254 halves exactly to 127, so the value stays
    // at 254 on the further levels.
    std::vector<std::uint32_t> image(64 * 64, 0xFFFFFFFF);
    texture t(testDevice(), image.data(), 64, 64, 0);
    ASSERT_EQ(t.d3dTexture->GetLevelCount(), 7u);
    EXPECT_EQ(levelTexels(t.d3dTexture, 0)[0] & 0xFFFFFF, 0xFFFFFFu);
    for (UINT k = 1; k < 7; ++k)
        for (std::uint32_t texel : levelTexels(t.d3dTexture, k))
            ASSERT_EQ(texel & 0xFFFFFF, 0xFEFEFEu)
                << "255 becomes 254 from level 1 on, level " << k;
}

TEST(reduceImage, halvesEachByteThreeTimesRoundingDown)
{
    struct reduceCase {
        std::array<std::uint32_t, 4> texels; // top-left, top-right, bottom-left, bottom-right
        std::uint32_t result;
    };
    // The expected values agree with halving before adding, first along each row and then between
    // the rows. In the last case green is 02, 02 over 20, 20: the rows give 02 and 20, which give
    // 01 + 10 = 11. Pairing by column first would give 10. Four 3s give 1 + 1 = 2 twice and then 2
    // again, and four 1s vanish to 0.
    for (const reduceCase& c :
         {reduceCase{{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, 0xFEFEFEFE},
          reduceCase{{0xFEFEFEFE, 0xFEFEFEFE, 0xFEFEFEFE, 0xFEFEFEFE}, 0xFEFEFEFE},
          reduceCase{{1, 1, 1, 1}, 0}, reduceCase{{3, 3, 3, 3}, 2},
          reduceCase{{0x000000FF, 0, 0, 0}, 0x3F}, // no carry into green
          reduceCase{{0x80000000, 0x80000000, 0, 0}, 0x40000000},
          reduceCase{{0x00010203, 0x00030201, 0x00102030, 0x00302010}, 0x00101110}}) {
        const std::vector<std::uint32_t> image = {c.texels[0], c.texels[1], c.texels[2],
                                                  c.texels[3]};
        // For a 2 x 2 source the result is a single texel, so index 0 is the whole image.
        EXPECT_EQ(reduceImage(image, 2, 2)[0], c.result) << std::hex << c.texels[0];
    }
}

TEST(texture, writesTheDestructorTraceAndReportsFailures)
{
    std::vector<std::uint32_t> image(256 * 256, 0x12345678);
    // The object is made outside traceOf so that only the destructor's lines are compared.
    auto* t = new texture(testDevice(), image.data(), 256, 256, -1);
    EXPECT_EQ(traceOf([&] { delete t; }), "entering ~texture..\nleaving ~texture..\n");

    faultseam::failNext(fault::CreateTexture, E_OUTOFMEMORY);
    expectFailure([&] { texture(testDevice(), image.data(), 256, 256, -1); }, "auto throw(d3d)",
                  ".\\dxtexture");
    // The second argument is the number of calls let through first, so the third LockRect fails.
    // By then the Direct3D texture exists and two locks have succeeded, which tests a failure
    // halfway through construction.
    faultseam::failCall(fault::LockRect, 2, D3DERR_INVALIDCALL);
    expectFailure([&] { texture(testDevice(), image.data(), 256, 256, -1); }, "auto throw(d3d)",
                  ".\\dxtexture");
}

TEST(texture, drawsWithItsLevelZeroColourAndNoAlphaInTheBackBufferFormat)
{
    // The source alpha is 0 while the pixel read back has FF there: an X8R8G8B8 texture samples as
    // opaque. One colour over the whole image makes the result independent of filtering and of the
    // mip level chosen.
    std::vector<std::uint32_t> image(256 * 256, 0x00C08040);
    texture t(testDevice(), image.data(), 256, 256, -1);
    // The field order is fixed by the FVF used below: XYZRHW takes four floats and TEX1 two. RHW
    // positions are already in screen pixels, so no transform set by another test can move the
    // quad.
    struct vertex {
        float x, y, z, rhw, u, v;
    };
    const vertex quad[4] = {{0, 0, 0.5f, 1, 0, 0},
                            {128, 0, 0.5f, 1, 1, 0},
                            {0, 128, 0.5f, 1, 0, 1},
                            {128, 128, 0.5f, 1, 1, 1}};
    device* dev = testDevice();
    const auto pixels = drawAndRead([&] {
        dev->setTexture(0, t.d3dTexture);
        dev->d3ddev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        dev->d3ddev->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
        dev->d3ddev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(vertex));
        // Unbinds the texture before t is destroyed, and leaves stage 0 empty for the tests that
        // draw after this one on the shared device.
        dev->setTexture(0, nullptr);
    });
    // The image is stored row by row, so this is pixel (64, 64), the middle of the 128-pixel quad.
    EXPECT_EQ(pixels[64 * screenSize + 64], 0xFFC08040u);
}

// [SECTION] Vertex buffers

TEST(vertexbuffer, layoutFollowsTheRequestedParts)
{
    // Position and normal take 12 bytes each, a colour 4 and each texture-coordinate set 12. Three
    // sets with a colour give 12 + 12 + 4 + 36 = 64 bytes. The element count includes the end
    // marker, hence 2 + 1 + 3 + 1 = 7 for that case.
    struct layoutCase {
        int sets;
        bool colour;
        int stride, elements, texcoordOffset;
    };
    for (const layoutCase& c : {layoutCase{0, false, 24, 3, 24}, layoutCase{1, false, 36, 4, 24},
                                layoutCase{1, true, 40, 5, 28}, layoutCase{3, true, 64, 7, 28}}) {
        // Every CaptureStderr needs its GetCapturedStderr before the next capture starts, since
        // GoogleTest allows only one at a time. Here the text is thrown away.
        testing::internal::CaptureStderr();
        vertexbuffer vb(testDevice(), 10, false, c.sets, c.colour, true);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(vb.stride, c.stride);
        EXPECT_EQ(vb.elementCount, c.elements);
        EXPECT_EQ(vb.texcoordOffset, c.texcoordOffset);
        EXPECT_EQ(vb.totalBytes, 10 * c.stride);
        EXPECT_EQ(vb.elements[0].Usage, D3DDECLUSAGE_POSITION);
        EXPECT_EQ(vb.elements[1].Offset, 12);
        EXPECT_EQ(vb.elements[1].Usage, D3DDECLUSAGE_NORMAL);
        // Walks the declaration past position and normal; the optional colour moves it on by one,
        // so after the sets it rests on the end marker.
        int e = 2;
        if (c.colour) {
            EXPECT_EQ(vb.elements[e].Offset, 24);
            EXPECT_EQ(vb.elements[e++].Type, D3DDECLTYPE_D3DCOLOR);
        }
        for (int k = 0; k < c.sets; ++k, ++e) {
            EXPECT_EQ(vb.elements[e].Offset, c.texcoordOffset + 12 * k);
            EXPECT_EQ(vb.elements[e].Usage, D3DDECLUSAGE_TEXCOORD);
            EXPECT_EQ(vb.elements[e].UsageIndex, k);
        }
        EXPECT_EQ(vb.elements[e].Stream, 0xFF) << "end marker";
        // The first argument of texcoord is a byte offset into the texture-coordinate part, not a
        // set number: 12 means set 1. With one set and no colour, vertex 2 gives 2 * 36 + 24 + 12
        // = 108 bytes from the start of the reference copy.
        EXPECT_EQ(reinterpret_cast<unsigned char*>(vb.texcoord(12, 2, true)) - vb.reference.data(),
                  2 * c.stride + c.texcoordOffset + 12);
    }
}

TEST(vertexbuffer, splitsIntoChunksOf65535AndTracesTheConstruction)
{
    struct chunkCase {
        int vertices;
        std::vector<int> chunks;
        const char* chunkTrace;
    };
    // The cases sit on both sides of the chunk limit. An exact multiple such as 131070 makes two
    // full chunks and reports 65535 as leftovers, not 0. The two chunk lines are traced only when
    // there is more than one chunk.
    for (const chunkCase& c :
         {chunkCase{21, {21}, ""}, chunkCase{65535, {65535}, ""},
          chunkCase{65536, {65535, 1}, "nr vertexbuffers = 2\nleftovers = 1\n"},
          chunkCase{131070, {65535, 65535}, "nr vertexbuffers = 2\nleftovers = 65535\n"},
          chunkCase{150000, {65535, 65535, 18930}, "nr vertexbuffers = 3\nleftovers = 18930\n"}}) {
        std::unique_ptr<vertexbuffer> vb;
        const std::string trace = traceOf([&] {
            vb = std::make_unique<vertexbuffer>(testDevice(), c.vertices, true, 1, false, true);
        });
        // One set without colour makes a stride of 36, so 65536 vertices are traced as 2359296
        // bytes. The step numbers really do run 1, 2, 3, 2, 3, 4, 5 and are compared as text, so
        // renumbering them breaks this test.
        EXPECT_EQ(trace,
                  "vb creating .. 1\nvb creating .. 2\ntotal bytesize = " +
                      std::to_string(c.vertices * 36) +
                      "\nvb creating .. 3\nvb creating .. 2\nvb creating .. 3\nvb creating .. 4\n" +
                      c.chunkTrace + "vb creating .. 5\n");
        ASSERT_EQ(vb->chunkCount, int(c.chunks.size())) << c.vertices;
        for (std::size_t i = 0; i < c.chunks.size(); ++i)
            EXPECT_EQ(vb->chunkVertexCounts[i], c.chunks[i]) << c.vertices << " chunk " << i;
    }
}

TEST(vertexbuffer, refusesCountsBeyondTenChunksAndReportsDeviceFailures)
{
    device* dev = testDevice();
    // Ten chunks hold 655350 vertices, so 655351 is the smallest count that must be refused. It is
    // a logic failure, unlike the d3d failures that come from the device.
    expectFailure([&] { vertexbuffer(dev, 655351, true, 1, false, true); }, "auto throw(logic)",
                  ".\\dxvertexbuffer");
    expectFailure([&] { vertexbuffer(dev, -1, true, 1, false, true); }, "auto throw(logic)",
                  ".\\dxvertexbuffer");
    faultseam::failNext(fault::CreateVertexDeclaration, E_FAIL);
    expectFailure([&] { vertexbuffer(dev, 3, true, 1, false, true); }, "auto throw(d3d)",
                  ".\\dxvertexbuffer");
    // 150000 vertices need three chunks. Letting 0, 1 or 2 creations succeed first makes each of
    // the three fail once, including with earlier chunks already made.
    for (int skip : {0, 1, 2}) {
        faultseam::failCall(fault::CreateVertexBuffer, skip, E_OUTOFMEMORY);
        expectFailure([&] { vertexbuffer(dev, 150000, true, 1, false, true); }, "auto throw(d3d)",
                      ".\\dxvertexbuffer");
    }
    testing::internal::CaptureStderr();
    vertexbuffer vb(dev, 100, true, 1, false, true);
    // The last constructor argument decides whether chunks are made. With false the vertex data
    // exists only in system memory.
    vertexbuffer empty(dev, 100, true, 1, false, false);
    testing::internal::GetCapturedStderr();
    faultseam::failNext(fault::Lock, D3DERR_INVALIDCALL);
    expectFailure([&] { vb.upload(); }, "auto throw(d3d)", ".\\dxvertexbuffer");
    // One more than the 100 vertices held, which is refused as a logic failure.
    expectFailure([&] { vb.drawPoints(101); }, "auto throw(logic)", ".\\dxvertexbuffer");
    // Without chunks an upload does nothing and a draw fails.
    EXPECT_EQ(empty.chunkCount, 0);
    empty.upload();
    expectFailure([&] { empty.drawTriangles(-1); }, "auto throw(d3d)", ".\\dxvertexbuffer");
    expectFailure([&] { empty.drawPoints(3); }, "auto throw(d3d)", ".\\dxvertexbuffer");
}

// Puts triangle t of a buffer over a small patch centred at (cx, cy) in clip space.
void patch(vertexbuffer& vb, int t, float cx, float cy)
{
    // The corners reach 0.15 to each side of the centre, so patches placed half a unit from the
    // middle of the screen do not overlap. Only the working copy is written; the caller must call
    // upload before the triangle can be drawn.
    const float corners[3][2] = {
        {cx - 0.15f, cy - 0.15f}, {cx + 0.15f, cy - 0.15f}, {cx, cy + 0.15f}};
    for (int k = 0; k < 3; ++k) {
        float* p = vb.position(3 * t + k, false);
        p[0] = corners[k][0];
        p[1] = corners[k][1];
        p[2] = 0.5f;
    }
}

void identityTransforms()
{
    // With the three transforms at identity, vertex positions are clip-space coordinates directly,
    // which is what litAt and patch rely on.
    const matrix identity;
    testDevice()->setWorld(identity);
    testDevice()->setView(identity);
    testDevice()->setProjection(identity);
}

// Over chunks of 65535, 65535 and 18930 vertices, 30000 triangles are 21845 from the first chunk
// and 8155 from the second: the last triangle of chunk 0 and the 8155th of chunk 1 show, the
// 8156th of chunk 1 and the first of chunk 2 do not.
TEST(vertexbuffer, drawTrianglesRunsOnAcrossChunks)
{
    testing::internal::CaptureStderr();
    vertexbuffer vb(testDevice(), 150000, true, 0, false, true);
    testing::internal::GetCapturedStderr();
    // Zeroed vertices collapse the triangles not patched below to a point, so they cover no pixels
    // and only the four patches can light the screen.
    std::fill(vb.working.begin(), vb.working.end(), 0);
    // 65535 is divisible by 3, so a full chunk holds exactly 21845 triangles, numbers 0 to 21844,
    // and none is split between two chunks. Across the buffer, the patches are triangles 21844,
    // 29999, 30000 and 43690.
    patch(vb, 21844, -0.5f, 0.5f);
    patch(vb, 21845 + 8154, 0.5f, 0.5f);
    patch(vb, 21845 + 8155, -0.5f, -0.5f);
    patch(vb, 43690, 0.5f, -0.5f);
    vb.upload();
    identityTransforms();
    const auto pixels = drawAndRead([&] { vb.drawTriangles(30000); });
    savePng(pixels, "chunks.png");
    EXPECT_TRUE(litAt(pixels, -0.5f, 0.5f));
    EXPECT_TRUE(litAt(pixels, 0.5f, 0.5f));
    EXPECT_FALSE(litAt(pixels, -0.5f, -0.5f));
    EXPECT_FALSE(litAt(pixels, 0.5f, -0.5f));

    // Two draws: a failure armed for the second DrawPrimitive fires.
    faultseam::failCall(fault::DrawPrimitive, 1, E_FAIL);
    expectFailure([&] { vb.drawTriangles(30000); }, "auto throw(d3d)", ".\\dxvertexbuffer");
    // One draw: 21845 triangles fit the first chunk.
    faultseam::failCall(fault::DrawPrimitive, 1, E_FAIL);
    EXPECT_NO_THROW(vb.drawTriangles(21845));
    // The armed failure was not used up, as only one draw was made. Without the reset it would
    // still be waiting and hit a later draw.
    faultseam::reset();
    // 0 draws nothing at all.
    faultseam::failNext(fault::DrawPrimitive, E_FAIL);
    EXPECT_NO_THROW(vb.drawTriangles(0));
    faultseam::reset();
    // More triangles than the chunks hold is refused rather than read past the last chunk.
    expectFailure([&] { vb.drawTriangles(50001); }, "auto throw(d3d)", ".\\dxvertexbuffer");
}

TEST(vertexbuffer, drawTrianglesMinusOneDrawsAThirdOfTheVertices)
{
    testing::internal::CaptureStderr();
    vertexbuffer vb(testDevice(), 21, false, 1, false, true);
    testing::internal::GetCapturedStderr();
    std::fill(vb.working.begin(), vb.working.end(), 0);
    // 21 vertices are seven triangles, numbers 0 to 6. Only the last one is visible, so -1 must
    // light the centre and an explicit count of 6 must not.
    patch(vb, 6, 0.0f, 0.0f);
    vb.upload();
    identityTransforms();
    EXPECT_TRUE(litAt(drawAndRead([&] { vb.drawTriangles(-1); }), 0.0f, 0.0f));
    EXPECT_FALSE(litAt(drawAndRead([&] { vb.drawTriangles(6); }), 0.0f, 0.0f));
}

TEST(vertexbuffer, restoreWorkingAndResizeKeepTheVertices)
{
    testing::internal::CaptureStderr();
    // 70000 vertices span two chunks, 65535 and 4465, so the resizes below go from two chunks to
    // one and back.
    vertexbuffer vb(testDevice(), 70000, true, 1, false, true);
    testing::internal::GetCapturedStderr();
    for (std::size_t i = 0; i < vb.reference.size(); ++i)
        vb.reference[i] = static_cast<unsigned char>(i * 7);
    // Changes the working copy only, so the equality after restoreWorking holds only if the
    // reference was copied over it.
    vb.position(5, false)[0] = 99.0f;
    vb.restoreWorking();
    EXPECT_EQ(vb.working, vb.reference);

    const zeroedVector<unsigned char> before = vb.reference;
    IDirect3DVertexBuffer9* oldFirst = vb.chunks[0];
    // While this reference is held the old buffer's address cannot be reused, so a different
    // pointer in chunks[0] really means a new buffer. The Release below must match it.
    oldFirst->AddRef(); // keep it alive to compare
    EXPECT_EQ(traceOf([&] { vb.resize(1000); }), "SET NR VERTICES =  1000\n");
    EXPECT_EQ(vb.vertexCount, 1000);
    EXPECT_EQ(vb.totalBytes, 1000 * 36);
    EXPECT_EQ(vb.chunkCount, 1);
    EXPECT_EQ(vb.chunkVertexCounts[0], 1000);
    EXPECT_NE(vb.chunks[0], oldFirst) << "chunks are made again";
    oldFirst->Release();
    // The ranges end where the shrunken copies end, so the first 1000 * 36 = 36000 bytes are
    // compared with the snapshot taken before the resize.
    EXPECT_TRUE(std::equal(vb.working.begin(), vb.working.end(), before.begin()));
    EXPECT_TRUE(std::equal(vb.reference.begin(), vb.reference.end(), before.begin()));

    EXPECT_EQ(traceOf([&] { vb.resize(70000); }),
              "SET NR VERTICES =  70000\nnr vertexbuffers = 2\nleftovers = 4465\n");
    // Growing back restores only what survived the shrink: the first 1000 vertices. The rest of
    // the old data is gone.
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 1000 * 36, vb.reference.begin()));
    // Shrunk, then grown again within the storage it keeps: the regrown part reads as zeros, as a
    // std::vector's would, not as what the longer size left there.
    traceOf([&] {
        vb.resize(10);
        vb.resize(1000);
    });
    const auto zero = [](unsigned char b) { return b == 0; };
    EXPECT_TRUE(std::all_of(vb.working.begin() + 10 * 36, vb.working.end(), zero));
    EXPECT_TRUE(std::all_of(vb.reference.begin() + 10 * 36, vb.reference.end(), zero));

    testing::internal::CaptureStderr();
    vertexbuffer never(testDevice(), 30, false, 1, false, false);
    never.resize(60);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(never.chunkCount, 0) << "a buffer that never had chunks stays without";
}

TEST(vertexbuffer, drawPointsDrawsFromTheFirstChunk)
{
    testing::internal::CaptureStderr();
    vertexbuffer vb(testDevice(), 4, true, 1, false, true);
    testing::internal::GetCapturedStderr();
    std::fill(vb.working.begin(), vb.working.end(), 0);
    const float spots[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        vb.position(i, false)[0] = spots[i][0];
        vb.position(i, false)[1] = spots[i][1];
        vb.position(i, false)[2] = 0.5f;
    }
    vb.upload();
    identityTransforms();
    // SetRenderState takes a DWORD, so a float setting is passed as its bit pattern. Points eight
    // pixels wide cover the sampled pixel even if their centre is rounded to a neighbour.
    testDevice()->d3ddev->SetRenderState(D3DRS_POINTSIZE, 0x41000000); // 8.0f
    std::vector<std::uint32_t> pixels;
    try {
        pixels = drawAndRead([&] { vb.drawPoints(3); });
    } catch (const qev_d3d::exception&) {
        // The exception is not read here: the message, file and line of the failure are in
        // errorRecord.
        FAIL() << qev_d3d::errorRecord.message << " " << qev_d3d::errorRecord.file << ":"
               << qev_d3d::errorRecord.line;
    }
    // Puts the size back to 1.0f, as the device is shared with the other tests.
    testDevice()->d3ddev->SetRenderState(D3DRS_POINTSIZE, 0x3F800000);
    // Three of the four points are asked for, so the last one must stay dark although its vertex
    // was uploaded.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(litAt(pixels, spots[i][0], spots[i][1]), i < 3) << "point " << i;
}

// [SECTION] Index buffers

TEST(indexbuffer, splitsIntoChunksOf65535AndTracesTheCreation)
{
    struct chunkCase {
        int indices;
        std::vector<int> chunks;
        const char* trace;
    };
    // Unlike the vertex buffer, the creation lines appear for a single chunk too; only the count
    // and leftovers lines depend on a split. 65538 leaves 3 indices over, one whole triangle,
    // because 65535 is a multiple of 3.
    for (const chunkCase& c :
         {chunkCase{36,
                    {36},
                    "creating 1 indexbuffers\ncreating indexbuffer 0, nr indexes for this = "
                    "36\nindexbuffers created\n"},
          chunkCase{11664,
                    {11664},
                    "creating 1 indexbuffers\ncreating indexbuffer 0, nr indexes for this = "
                    "11664\nindexbuffers created\n"},
          chunkCase{17424,
                    {17424},
                    "creating 1 indexbuffers\ncreating indexbuffer 0, nr indexes for this = "
                    "17424\nindexbuffers created\n"},
          chunkCase{65535,
                    {65535},
                    "creating 1 indexbuffers\ncreating indexbuffer 0, nr indexes for this = "
                    "65535\nindexbuffers created\n"},
          chunkCase{65538,
                    {65535, 3},
                    "nr indexbuffers = 2\nleftovers = 3\ncreating 2 indexbuffers\n"
                    "creating indexbuffer 0, nr indexes for this = 65535\n"
                    "creating indexbuffer 1, nr indexes for this = 3\nindexbuffers created\n"}}) {
        std::unique_ptr<indexbuffer> ib;
        EXPECT_EQ(traceOf([&] { ib = std::make_unique<indexbuffer>(testDevice(), c.indices); }),
                  c.trace);
        ASSERT_EQ(ib->chunkCount, int(c.chunks.size()));
        for (std::size_t i = 0; i < c.chunks.size(); ++i)
            EXPECT_EQ(ib->chunkIndexCounts[i], c.chunks[i]);
    }
}

TEST(indexbuffer, indexAtFindsTheChunkThatHoldsThePosition)
{
    testing::internal::CaptureStderr();
    indexbuffer ib(testDevice(), 65538);
    testing::internal::GetCapturedStderr();
    // The positions are the first and last of chunk 0 and the first and last of chunk 1. Position
    // 65537 lies 65537 - 65535 = 2 places into the second chunk.
    EXPECT_EQ(ib.indexAt(0), ib.chunk(0));
    EXPECT_EQ(ib.indexAt(65534), ib.chunk(0) + 65534);
    EXPECT_EQ(ib.indexAt(65535), ib.chunk(1));
    EXPECT_EQ(ib.indexAt(65537), ib.chunk(1) + 2);
}

TEST(indexbuffer, refusesEmptyAndOversizedCountsAndReportsDeviceFailures)
{
    device* dev = testDevice();
    // An index buffer must hold at least one index, and at most ten chunks of 65535.
    for (int count : {0, -3, 655351})
        expectFailure([&] { indexbuffer(dev, count); }, "auto throw(logic)", ".\\dxindexbuffer");
    faultseam::failNext(fault::CreateIndexBuffer, E_OUTOFMEMORY);
    expectFailure([&] { indexbuffer(dev, 36); }, "auto throw(d3d)", ".\\dxindexbuffer");
    // The constructor itself locks the new buffer, so a failing Lock already surfaces there and
    // not at the first upload.
    faultseam::failNext(fault::Lock, D3DERR_INVALIDCALL);
    expectFailure([&] { indexbuffer(dev, 36); }, "auto throw(d3d)", ".\\dxindexbuffer");
    testing::internal::CaptureStderr();
    // No vertex buffer has been attached, and without one there is nothing for the indices to
    // refer to, so draw must fail. A mesh attaches its own.
    indexbuffer untied(dev, 36);
    testing::internal::GetCapturedStderr();
    expectFailure([&] { untied.draw(); }, "auto throw(logic)", ".\\dxindexbuffer");
}

// [SECTION] Meshes

// A mesh over the given positions and triangles, one texture-coordinate set.
std::unique_ptr<mesh> meshOf(const std::vector<std::array<float, 3>>& positions,
                             const std::vector<int>& indices, bool indexed = true)
{
    // An index count of 0 makes a mesh without an index buffer, so indexBuffer may only be touched
    // when indexed is true.
    testing::internal::CaptureStderr();
    auto m = std::make_unique<mesh>(testDevice(), int(positions.size()),
                                    indexed ? int(indices.size()) : 0, true, 1, false);
    testing::internal::GetCapturedStderr();
    // Both copies get the positions, so a test can have the mesh change one copy and use the other
    // to see that it was left alone. The 12 bytes are three floats.
    for (std::size_t v = 0; v < positions.size(); ++v)
        for (bool ref : {false, true})
            std::memcpy(m->vertexBuffer->position(int(v), ref), positions[v].data(), 12);
    if (indexed) {
        for (std::size_t i = 0; i < indices.size(); ++i)
            *m->indexBuffer->indexAt(int(i)) = std::uint16_t(indices[i]);
        m->indexBuffer->upload();
    }
    m->vertexBuffer->upload();
    return m;
}

std::array<float, 3> normalOf(mesh& m, int v, bool ref = false)
{
    const float* n = m.vertexBuffer->normal(v, ref);
    return {n[0], n[1], n[2]};
}

std::array<float, 3> texcoordOf(mesh& m, int v, bool ref = false)
{
    const float* t = m.vertexBuffer->texcoord(0, v, ref);
    return {t[0], t[1], t[2]};
}

void expectNear3(const std::array<float, 3>& got, const std::array<float, 3>& want,
                 const char* what)
{
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(got[a], want[a], 1e-6f) << what << " component " << a;
}

TEST(mesh, constructionTracesAndTiesItsBuffers)
{
    std::unique_ptr<mesh> m;
    const std::string trace =
        traceOf([&] { m = std::make_unique<mesh>(testDevice(), 4, 6, false, 1, false); });
    EXPECT_EQ(trace.substr(0, 7), "new vb\n");
    EXPECT_NE(trace.find("vb creating .. 5\nnew ib\ncreating 1 indexbuffers\n"), std::string::npos);
    // The tail is 30 characters long: 21 for the first line and 9 for the second, line ends
    // included. Changing the text means changing this number.
    EXPECT_EQ(trace.substr(trace.size() - 30), "indexbuffers created\nidentity\n");
    EXPECT_TRUE(m->indexed);
    EXPECT_EQ(m->indexBuffer->vertexBuffer, m->vertexBuffer.get());
    std::unique_ptr<mesh> plain;
    EXPECT_EQ(traceOf([&] {
                  plain = std::make_unique<mesh>(testDevice(), 3, 0, false, 1, false);
              }).find("new ib"),
              std::string::npos);
    EXPECT_FALSE(plain->indexed);
    EXPECT_EQ(plain->indexBuffer, nullptr);
}

TEST(mesh, normalsOfOneTriangleAndOfTwoSharingAnEdge)
{
    // Vertex 3 belongs to no triangle. Its normal has to stay zero, where dividing by a length of
    // 0 would give NaN.
    auto one = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}}, {0, 1, 2});
    one->computeNormals(false);
    for (int v = 0; v < 3; ++v)
        expectNear3(normalOf(*one, v), {0, 0, 1}, "right-hand rule over the corner order");
    expectNear3(normalOf(*one, 3), {0, 0, 0}, "an unused vertex");
    expectNear3(normalOf(*one, 0, true), {0, 0, 0}, "the reference copy is untouched");

    // (0,0,0)-(0,1,0) shared by a triangle in z = 0 (normal +z) and one in x = 0 (normal +x).
    auto two = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 1, 2, 0, 2, 3});
    two->computeNormals(true);
    // The shared vertices sum (0, 0, 1) and (1, 0, 0) to (1, 0, 1), which normalises to (h, 0, h).
    const float h = 1.0f / std::sqrt(2.0f);
    expectNear3(normalOf(*two, 0, true), {h, 0, h}, "shared vertex");
    expectNear3(normalOf(*two, 2, true), {h, 0, h}, "shared vertex");
    expectNear3(normalOf(*two, 1, true), {0, 0, 1}, "z = 0 only");
    expectNear3(normalOf(*two, 3, true), {1, 0, 0}, "x = 0 only");
}

TEST(mesh, texcoordModes)
{
    // Vertex 3 is shared by both triangles: corner 2 of the first, corner 0 of the second.
    auto m =
        meshOf({{1, 0, 0}, {0, 1, 0}, {0.5f, -2, 1}, {1, 1, 1}, {-3, 0.5f, 2}}, {0, 1, 3, 3, 2, 4});
    m->computeTexcoords(0, 0, false, 0, 0, 1, 1);
    expectNear3(texcoordOf(*m, 0), {0.5f, 0.5f, 0.5f}, "mode 0 on (1, 0, 0)");
    expectNear3(texcoordOf(*m, 1), {1.0f, 0.25f, 0.25f}, "mode 0 on (0, 1, 0)");

    // Mode 3 divides the position by 10 and puts the dominant axis in w. Vertex 2 is (0.5, -2, 1),
    // so y goes to w and x and z become u and v; vertex 4 is (-3, 0.5, 2), so x goes to w and z
    // and y become u and v.
    m->computeTexcoords(3, 0, true, 0, 0, 1, 1);
    expectNear3(texcoordOf(*m, 2, true), {0.05f, 0.1f, -0.2f}, "mode 3, y dominant");
    expectNear3(texcoordOf(*m, 3, true), {0.1f, 0.1f, 0.1f}, "mode 3, a tie goes to x");
    expectNear3(texcoordOf(*m, 4, true), {0.2f, 0.05f, -0.3f}, "mode 3, x dominant");

    // Mode 1 ignores positions and assigns fixed values by corner, so a shared vertex is written
    // once per use in index order.
    m->computeTexcoords(1, 0, false, 0, 0, 1, 1);
    expectNear3(texcoordOf(*m, 0), {0, 0, 0}, "mode 1 corner 0");
    expectNear3(texcoordOf(*m, 1), {1, 0, 0}, "mode 1 corner 1");
    expectNear3(texcoordOf(*m, 3), {0, 0, 0}, "mode 1: the last use (corner 0 of triangle 1) wins");
    expectNear3(texcoordOf(*m, 4), {1, 1, 1}, "mode 1 corner 2");

    m->computeTexcoords(2, 0, false, 0.5f, 1.0f, 2.0f, 3.0f);
    // For vertex 2, (0.5, -2, 1), the raw values are the angle atan2(y, x), z / 10 and y / 10. The
    // offset is added before scaling, so v is (1 + 0.1) * 3 = 3.3 and w is (1 - 0.2) * 3 = 2.4.
    const float raw[3] = {std::atan2(-2.0f, 0.5f), 0.1f, -0.2f};
    expectNear3(texcoordOf(*m, 2),
                {(0.5f + raw[0]) * 2.0f, (1.0f + raw[1]) * 3.0f, (1.0f + raw[2]) * 3.0f},
                "mode 2 with offsets and scales; w takes v's");

    auto origin = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    origin->computeTexcoords(0, 0, false, 0, 0, 1, 1);
    expectNear3(texcoordOf(*origin, 0), {0.5f, 0.25f, 0.25f},
                "mode 0 at the origin: direction 0 on both angles");

    // The valid modes are 0 to 3; these are the nearest values outside.
    for (int mode : {-1, 4})
        expectFailure([&] { m->computeTexcoords(mode, 0, false, 0, 0, 1, 1); }, "auto throw(logic)",
                      ".\\mesh");
}

TEST(mesh, spherifyBlendsTowardTheUnitSphere)
{
    auto m = meshOf({{1, 1, 1}, {0, 0, 1}, {0, 0, 0}, {0, 3, 4}}, {0, 1, 3});
    m->spherify(1.0f, false);
    const float s = 1.0f / std::sqrt(3.0f);
    expectNear3({m->vertexBuffer->position(0, false)[0], m->vertexBuffer->position(0, false)[1],
                 m->vertexBuffer->position(0, false)[2]},
                {s, s, s}, "(1, 1, 1)");
    const float* unit = m->vertexBuffer->position(1, false);
    EXPECT_EQ(unit[2], 1.0f) << "a unit-length position stays";
    const float* origin = m->vertexBuffer->position(2, false);
    EXPECT_EQ(origin[0], 0.0f);
    EXPECT_EQ(origin[1], 0.0f);
    EXPECT_EQ(origin[2], 0.0f);
    EXPECT_FALSE(std::isnan(origin[0])) << "the origin has no direction and stays put";
    EXPECT_EQ(m->vertexBuffer->position(3, true)[1], 3.0f) << "the other copy is untouched";
    // t = 0.5: factor 0.25 / 5 + 0.5 on (0, 3, 4).
    m->spherify(0.5f, true);
    // The vertex is 5 long, so the factor is 0.05 + 0.5 = 0.55 and z becomes 2.2.
    EXPECT_FLOAT_EQ(m->vertexBuffer->position(3, true)[2], 4.0f * (0.25f / 5.0f + 0.5f));
    // The reference normals were zero until this call. The absolute components of a unit vector
    // add up to at least 1, so a sum above 0.9 shows that spherify filled them in.
    EXPECT_GT(std::fabs(normalOf(*m, 0, true)[0]) + std::fabs(normalOf(*m, 0, true)[1]) +
                  std::fabs(normalOf(*m, 0, true)[2]),
              0.9f)
        << "normals recomputed";
}

TEST(mesh, drawsIndexedAndPlainTriangleListsWithItsWorldMatrix)
{
    // A quad from (-0.5, -0.5) to (0.5, 0.5), moved right by 0.25 with the world matrix.
    const std::vector<std::array<float, 3>> quad = {
        {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}};
    auto indexed = meshOf(quad, {0, 1, 2, 0, 2, 3});
    // Row 3 holds the translation, as Direct3D multiplies row vectors from the left.
    indexed->worldMatrix.at(3, 0) = 0.25f;
    identityTransforms();
    const auto pixels = drawAndRead([&] { indexed->draw(); });
    savePng(pixels, "mesh_quad.png");
    int covered = 0;
    for (int y = 0; y < screenSize; ++y)
        for (int x = 0; x < screenSize; ++x) {
            // Converts the pixel's centre to clip space. The y axis is flipped because rows count
            // downwards while clip space points up.
            const float cx = (x + 0.5f) / screenSize * 2 - 1, cy = 1 - (y + 0.5f) / screenSize * 2;
            const bool inside = cx > -0.25f && cx < 0.75f && cy > -0.5f && cy < 0.5f;
            // Pixels within 0.02 of an edge are left out of the exact check, because the
            // rasteriser's rounding decides whether they are covered.
            const bool nearEdge = std::fabs(cx + 0.25f) < 0.02f || std::fabs(cx - 0.75f) < 0.02f ||
                                  std::fabs(cy + 0.5f) < 0.02f || std::fabs(cy - 0.5f) < 0.02f;
            if (!nearEdge) {
                EXPECT_EQ(lit(pixels, x, y), inside) << x << " " << y;
            }
            covered += lit(pixels, x, y);
        }
    // The quad spans half the screen in each direction, 64 x 64 = 4096 pixels. The tolerance of
    // 130 is about two edges of 64 pixels.
    EXPECT_NEAR(covered, 64 * 64, 130);

    auto plain = meshOf({{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}, {}, false);
    const auto tri = drawAndRead([&] { plain->draw(); });
    // The plain triangle is the lower right half of the quad, so a point below the diagonal is lit
    // and its mirror image above is not.
    EXPECT_TRUE(litAt(tri, 0.3f, -0.3f));
    EXPECT_FALSE(litAt(tri, -0.3f, 0.3f));

    // An index buffer of 36 indices is one DrawIndexedPrimitive of 12 triangles.
    auto box = meshOf(quad, std::vector<int>(36, 0));
    // The first draw is let through and a second would fail, so not throwing proves there was only
    // one.
    faultseam::failCall(fault::DrawIndexedPrimitive, 1, E_FAIL);
    EXPECT_NO_THROW(box->draw());
    faultseam::reset();
}

} // namespace
