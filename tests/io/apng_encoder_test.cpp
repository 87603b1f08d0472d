/*
 * Tests the APNG encoder by taking its output apart. chunksOf splits a file into PNG chunks and
 * checks every CRC, and controlsOf reads the fcTL records. Frame 0 is decoded as a plain PNG
 * through libpng, and each later frame is rebuilt into a still from its fdAT data with stillFrom
 * and decoded the same way. rgbaOf gives the expected bytes, scaled up where needed, and the
 * external apngdis tool reads one file independently. Refused inputs must yield an empty byte
 * vector.
 */
#include "io/apng_encoder.h"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "io/safe_file.h"
#include "support/test_images.h"
#include "support/png_decode.h"
#include "support/external_tool.h"
#include "support/temp_folder.h"

namespace {

// Paths here come from the test's own temporary folder.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

using Bytes = std::vector<uint8_t>;

// PNG stores every integer big-endian; these read 32- and 16-bit values from raw bytes.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

struct Chunk {
    std::string type;
    Bytes data;
};

// Every chunk after the signature, each CRC checked.
std::vector<Chunk> chunksOf(const Bytes& file) {
    std::vector<Chunk> chunks;
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_GE(file.size(), 8u);
    // A wrong or short signature yields no chunks, so every later check sees an empty list.
    if (file.size() < 8 || std::memcmp(file.data(), signature, 8) != 0) return chunks;
    size_t pos = 8;
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC over type and data,
    // hence 12 bytes beyond the data. A truncated chunk stops the loop, and the check after it
    // then fails on the leftover bytes.
    while (pos + 12 <= file.size()) {
        const uint32_t length = be32(&file[pos]);
        if (pos + 12 + length > file.size()) break;
        Chunk chunk;
        chunk.type.assign(reinterpret_cast<const char*>(&file[pos + 4]), 4);
        chunk.data.assign(file.begin() + long(pos + 8), file.begin() + long(pos + 8 + length));
        const uint32_t crc = libdeflate_crc32(0, &file[pos + 4], 4 + length);
        EXPECT_EQ(crc, be32(&file[pos + 8 + length])) << chunk.type;
        chunks.push_back(std::move(chunk));
        pos += 12 + length;
    }
    EXPECT_EQ(pos, file.size());
    return chunks;
}

// The fields of an fcTL record in file order: five 32-bit values, two 16-bit delay parts and two
// single bytes, 20 + 4 + 2 = 26 bytes.
struct FrameControl {
    uint32_t sequence, width, height, x, y;
    uint16_t numerator, denominator;
    uint8_t dispose, blend;
};

FrameControl controlOf(const Chunk& chunk) {
    EXPECT_EQ(chunk.type, "fcTL");
    EXPECT_EQ(chunk.data.size(), 26u);
    const uint8_t* d = chunk.data.data();
    return {be32(d), be32(d + 4), be32(d + 8), be32(d + 12), be32(d + 16), be16(d + 20), be16(d + 22), d[24], d[25]};
}

std::vector<FrameControl> controlsOf(const Bytes& file) {
    std::vector<FrameControl> out;
    for (const Chunk& c : chunksOf(file))
        if (c.type == "fcTL") out.push_back(controlOf(c));
    return out;
}

// A plain PNG from the IHDR and one frame's image data, for libpng.
Bytes stillFrom(const std::vector<Chunk>& chunks, const Bytes& imageData) {
    // An fdAT's data, minus its leading 4-byte sequence number, is the same compressed stream an
    // IDAT would hold. Wrapping it with the file's IHDR therefore gives a PNG libpng can decode.
    // Each CRC covers type and data, from start to the current end.
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto put = [&](const char* type, const Bytes& data) {
        const uint32_t n = uint32_t(data.size());
        png.insert(png.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
        const size_t start = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        const uint32_t crc = libdeflate_crc32(0, &png[start], png.size() - start);
        png.insert(png.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
    };
    put("IHDR", chunks.at(0).data);
    put("IDAT", imageData);
    put("IEND", {});
    return png;
}

// Expected RGBA bytes, enlarged by an integer scale, with each output pixel taken from source
// pixel (x / scale, y / scale). At scale 2, output columns 0 and 1 both come from column 0.
Bytes rgbaOf(const TestImage& image, int scale = 1) {
    Bytes out;
    for (int y = 0; y < image.height() * scale; ++y)
        for (int x = 0; x < image.width() * scale; ++x) {
            const Color c = image.at(x / scale, y / scale);
            out.insert(out.end(), {c.r, c.g, c.b, c.a});
        }
    return out;
}

// The middle frame is flat with alpha 128, so a half-transparent frame is checked too.
std::vector<TestImage> threeFrames(int width = 5, int height = 3) {
    std::vector<TestImage> frames;
    frames.push_back(TestImages::pattern(width, height, true));
    frames.push_back(TestImage(width, height, Color{10, 200, 30, 128}));
    frames.push_back(TestImages::pattern(width, height, false));
    return frames;
}

std::vector<Image> views(const std::vector<TestImage>& frames) {
    std::vector<Image> out;
    for (const TestImage& f : frames) out.push_back(f.image);
    return out;
}

TEST(ApngEncoder, ChunkLayoutAndSequenceNumbers) {
    const auto frames = threeFrames();
    for (bool withProgress : {false, true}) {
        // Both runs must produce the same layout, so a progress callback changes nothing in the
        // file.
        const EncodeProgress progress = withProgress ? EncodeProgress([](int) { return true; }) : EncodeProgress{};
        const Bytes file = encodeApngAtFps(views(frames), 12, 0, 1, progress);
        const std::vector<Chunk> chunks = chunksOf(file);
        std::vector<std::string> types;
        for (const Chunk& c : chunks) types.push_back(c.type);
        EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "acTL", "fcTL", "IDAT", "fcTL", "fdAT", "fcTL", "fdAT",
                                                   "IEND"}));
        ASSERT_EQ(chunks.size(), 9u);
        // IHDR holds width 5 and height 3 as 32-bit values, bit depth 8, colour type 6 (RGBA),
        // then zero compression, filter and interlace. The acTL below holds 3 frames and play
        // count 0.
        EXPECT_EQ(chunks[0].data, (Bytes{0, 0, 0, 5, 0, 0, 0, 3, 8, 6, 0, 0, 0}));
        EXPECT_EQ(chunks[1].data, (Bytes{0, 0, 0, 3, 0, 0, 0, 0}));
        // fcTL and fdAT chunks share one counter starting at 0; IDAT carries none, so chunk 3 is
        // left out of the list.
        const uint32_t sequences[] = {be32(chunks[2].data.data()), be32(chunks[4].data.data()),
                                      be32(chunks[5].data.data()), be32(chunks[6].data.data()),
                                      be32(chunks[7].data.data())};
        EXPECT_EQ(std::vector<uint32_t>(std::begin(sequences), std::end(sequences)),
                  (std::vector<uint32_t>{0, 1, 2, 3, 4}));
        for (const FrameControl& fc : controlsOf(file)) {
            EXPECT_EQ(fc.width, 5u);
            EXPECT_EQ(fc.height, 3u);
            EXPECT_EQ(fc.x, 0u);
            EXPECT_EQ(fc.y, 0u);
            EXPECT_EQ(fc.numerator, 1);
            // 12 fps gives each frame a delay of 1/12 s.
            EXPECT_EQ(fc.denominator, 12);
            EXPECT_EQ(fc.dispose, 0);
            EXPECT_EQ(fc.blend, 0);
        }

        // libpng reads frame 0 as a plain PNG; the later frames decode the
        // same way from their fdAT data.
        const TestSupport::DecodedPng still = TestSupport::decodePng(file);
        ASSERT_TRUE(still.ok) << still.error;
        EXPECT_EQ(still.rgba, rgbaOf(frames[0]));
        for (size_t i = 1; i < 3; ++i) {
            // For i = 1 and 2 this picks chunks 5 and 7, the two fdATs.
            const Bytes& fdat = chunks[3 + 2 * i].data;
            const Bytes stream(fdat.begin() + 4, fdat.end());
            const TestSupport::DecodedPng frame = TestSupport::decodePng(stillFrom(chunks, stream));
            ASSERT_TRUE(frame.ok) << frame.error;
            EXPECT_EQ(frame.rgba, rgbaOf(frames[i])) << "frame " << i;
        }
    }
}

TEST(ApngEncoder, OneFrameIsAPlainImage) {
    TestImage frame = TestImages::pattern(4, 4, true);
    const Bytes file = encodeApngWithDurations({frame.image}, {100}, 0, 1, {});
    const std::vector<Chunk> chunks = chunksOf(file);
    // A single frame still gets an acTL with count 1 and an fcTL before its IDAT: IHDR, acTL,
    // fcTL, IDAT, IEND.
    ASSERT_EQ(chunks.size(), 5u);
    EXPECT_EQ(chunks[1].data, (Bytes{0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(chunks[2].type, "fcTL");
    EXPECT_EQ(chunks[3].type, "IDAT");
    const TestSupport::DecodedPng still = TestSupport::decodePng(file);
    ASSERT_TRUE(still.ok);
    EXPECT_EQ(still.rgba, rgbaOf(frame));
}

TEST(ApngEncoder, DelaysAndPlayCount) {
    TestImage frame(2, 2, Color{1, 2, 3, 255});
    const std::vector<Image> frames(5, frame.image);
    const std::vector<FrameControl> timed =
        controlsOf(encodeApngWithDurations(frames, {1000, 70000, -5, 65535, 65536}, 1, 1, {}));
    std::vector<std::pair<int, int>> delays;
    for (const FrameControl& fc : timed) delays.emplace_back(fc.numerator, fc.denominator);
    // Durations in milliseconds become numerator/denominator. 1000 stays over 1000, and 65535 just
    // fits. 70000 does not fit a 16-bit numerator, so it becomes 7000/100, and 65536 becomes
    // 6553/100 with the tenth rounded down. −5 becomes 0.
    const std::vector<std::pair<int, int>> expected = {{1000, 1000}, {7000, 100}, {0, 1000}, {65535, 1000}, {6553, 100}};
    EXPECT_EQ(delays, expected);

    for (int plays : {0, 1, 7}) {
        const std::vector<Chunk> chunks = chunksOf(encodeApngWithDurations(frames, {1, 1, 1, 1, 1}, plays, 1, {}));
        ASSERT_GE(chunks.size(), 2u);
        // The play count sits after the frame count in acTL, at byte offset 4.
        EXPECT_EQ(be32(chunks[1].data.data() + 4), uint32_t(plays));
    }
}

TEST(ApngEncoder, ScaleAndOtherLayouts) {
    std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0};
    // A 2×1 RGB frame at scale 2 must come out 4×2 in RGBA with alpha 255, each pixel doubled both
    // ways.
    const Image frame{rgb.data(), 2, 1, 1, PixelFormat::Rgb8};
    for (bool timed : {false, true}) {
        const Bytes file = timed ? encodeApngWithDurations({frame, frame}, {10, 10}, 0, 2, {})
                                 : encodeApngAtFps({frame, frame}, 10, 0, 2, {});
        const TestSupport::DecodedPng still = TestSupport::decodePng(file);
        ASSERT_TRUE(still.ok) << still.error;
        EXPECT_EQ(still.width, 4u);
        EXPECT_EQ(still.height, 2u);
        const Bytes red = {255, 0, 0, 255}, green = {0, 255, 0, 255};
        Bytes row;
        for (const Bytes* p : {&red, &red, &green, &green}) row.insert(row.end(), p->begin(), p->end());
        Bytes expected = row;
        expected.insert(expected.end(), row.begin(), row.end());
        EXPECT_EQ(still.rgba, expected);
        for (const FrameControl& fc : controlsOf(file)) EXPECT_EQ(fc.width, 4u);
    }
    // The caller's pixel buffer is left as it was.
    EXPECT_EQ(rgb, (std::vector<uint8_t>{255, 0, 0, 0, 255, 0}));
}

TEST(ApngEncoder, RefusedInputs) {
    const auto frames = threeFrames();
    TestImage other(6, 3, Color{0, 0, 0, 255});
    const std::vector<Image> mixed = {frames[0].image, other.image};
    // Returns false once one frame is done, which cancels the encode.
    const auto stopAfterFirst = [](int done) { return done < 1; };
    TestImage tiny(1, 1, Color{0, 0, 0, 255});

    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Every refusal gives an empty byte vector. 121 frames at fps are refused while 120 are
    // accepted below, 2001 timed frames are refused, and scale 3 is refused where 1 and 2 work.
    // Three 4096×4096 frames make 50,331,648 pixels, over 32 Mi (33,554,432), and are refused from
    // their sizes.
    const Case cases[] = {
        {"fps 0", encodeApngAtFps(views(frames), 0, 0, 1, {})},
        {"fps 0 with progress", encodeApngAtFps(views(frames), 0, 0, 1, [](int) { return true; })},
        {"121 frames", encodeApngAtFps(std::vector<Image>(121, tiny.image), 10, 0, 1, {})},
        {"mixed sizes at fps", encodeApngAtFps(mixed, 10, 0, 1, {})},
        {"mixed sizes timed", encodeApngWithDurations(mixed, {10, 10}, 0, 1, {})},
        {"cancel at fps", encodeApngAtFps(views(frames), 10, 0, 1, stopAfterFirst)},
        {"cancel timed", encodeApngWithDurations(views(frames), {1, 1, 1}, 0, 1, stopAfterFirst)},
        {"scale 3", encodeApngAtFps(views(frames), 10, 0, 3, {})},
        {"scale 3 timed", encodeApngWithDurations(views(frames), {1, 1, 1}, 0, 3, {})},
        {"durations short", encodeApngWithDurations(views(frames), {1, 1}, 0, 1, {})},
        {"negative play count", encodeApngWithDurations(views(frames), {1, 1, 1}, -1, 1, {})},
        {"negative play count at fps", encodeApngAtFps(views(frames), 10, -1, 1, {})},
        {"no frames", encodeApngAtFps({}, 10, 0, 1, {})},
        {"missing pixels", encodeApngWithDurations({frames[0].image, Image{}}, {1, 1}, 0, 1, {})},
        {"2001 frames", encodeApngWithDurations(std::vector<Image>(2001, tiny.image), std::vector<int>(2001, 1), 0, 1, {})},
        {"over 32 Mi pixels at fps", encodeApngAtFps(std::vector<Image>(3, Image{tiny.image.data, 4096, 4096, 1, PixelFormat::Rgba8}), 10, 0, 1, {})},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.bytes.empty()) << c.name;
    EXPECT_FALSE(encodeApngAtFps(std::vector<Image>(120, tiny.image), 10, 0, 1, {}).empty());

    ApngWriter writer;
    // The 6×3 frame does not match the 5×3 header, and the grayscale frame is a layout the writer
    // refuses. After the one accepted 1×1 frame, whose fcTL took number 0, the next sequence
    // number is 1.
    writeApngHeader(writer, 5, 3, 1, 0);
    EXPECT_FALSE(writeApngFrame(writer, other.image, 1, 1));
    const Image gray{tiny.image.data, 1, 1, 1, PixelFormat::Grayscale};
    writeApngHeader(writer, 1, 1, 1, 0);
    EXPECT_FALSE(writeApngFrame(writer, gray, 1, 1));
    EXPECT_TRUE(writeApngFrame(writer, tiny.image, 1, 1));
    EXPECT_EQ(writer.sequence, 1u);
}

TEST(ApngEncoder, ProgressCountsWrittenFrames) {
    const auto frames = threeFrames();
    std::vector<int> atFps, timed;
    EXPECT_FALSE(encodeApngAtFps(views(frames), 10, 0, 1, [&](int n) { atFps.push_back(n); return true; }).empty());
    EXPECT_FALSE(encodeApngWithDurations(views(frames), {1, 2, 3}, 0, 1, [&](int n) { timed.push_back(n); return true; }).empty());
    // The callback gets the number of frames written so far, once after each frame.
    EXPECT_EQ(atFps, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(timed, (std::vector<int>{1, 2, 3}));
}

// An independent APNG reader takes the file apart into its frames and
// delays.
TEST(ApngEncoder, ApngdisReadsFramesAndDelays) {
    TestSupport::TempFolder folder;
    const auto frames = threeFrames(7, 4);
    const Bytes file = encodeApngWithDurations(views(frames), {40, 1000, 70000}, 0, 1, {});
    const std::string path = (folder / "anim.png").string();
    ASSERT_TRUE(writeFileAtomic(path, file));
    std::string log;
    // apngdis writes partN.png and partN.txt for each frame into the working folder; 2>&1 puts its
    // errors into log for the failure message.
    ASSERT_EQ(TestSupport::runCommand("cd " + quoted(folder.path().string()) + " && apngdis anim.png part 2>&1", &log), 0) << log;
    // 70000 ms comes back as 7000/100, as in the fcTL check above.
    const char* delays[] = {"delay=40/1000", "delay=1000/1000", "delay=7000/100"};
    for (int i = 0; i < 3; ++i) {
        const std::string stem = (folder / ("part" + std::to_string(i + 1))).string();
        std::ifstream text(stem + ".txt");
        std::stringstream content;
        content << text.rdbuf();
        EXPECT_NE(content.str().find(delays[i]), std::string::npos) << content.str();
        const std::string png = TestSupport::readBytes(stem + ".png");
        const TestSupport::DecodedPng decoded = TestSupport::decodePng(Bytes(png.begin(), png.end()));
        ASSERT_TRUE(decoded.ok) << decoded.error;
        EXPECT_EQ(decoded.rgba, rgbaOf(frames[size_t(i)])) << "frame " << i;
    }
    // No fourth part shows that the file holds exactly three frames.
    EXPECT_FALSE(std::filesystem::exists(folder / "part4.png"));
}

}  // namespace
