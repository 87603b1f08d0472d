/*
 * Sorts paths by extension, names documents after their files, and reads image sizes from headers.
 * probeImageSize opens only regular files, looks at the first two bytes and hands the open file to
 * one probe: PNG, GIF, BMP and TGA re-read from the start, while JPEG walks its markers on from
 * the third byte. A short read in any probe makes it fail.
 */
#include "io/file_types.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/safe_file.h"
#include "platform/bmp_decode.h"
#include "platform/tga_decode.h"

namespace {

bool oneOf(const std::string& value, std::initializer_list<const char*> options) {
    for (const char* option : options) {
        if (value == option) return true;
    }
    return false;
}

// A small reader over a file that says when it runs out.
struct ByteReader {
    std::FILE* file = nullptr;

    bool byte(uint8_t& out) {
        const int c = std::fgetc(file);
        if (c == EOF) return false;
        out = uint8_t(c);
        return true;
    }
    // True only when all n bytes arrived, so a truncated header fails.
    bool bytes(uint8_t* out, size_t n) { return std::fread(out, 1, n, file) == n; }
    bool skip(long n) { return std::fseek(file, n, SEEK_CUR) == 0; }
};

// Example: bytes 00 00 01 00 give 256.
uint32_t bigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

bool probePng(ByteReader& in, int& width, int& height) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    uint8_t head[24];
    if (std::fseek(in.file, 0, SEEK_SET) != 0 || !in.bytes(head, sizeof head)) return false;
    for (int i = 0; i < 8; ++i) {
        if (head[i] != signature[i]) return false;
    }
    // The first chunk must be IHDR; its width and height follow at bytes 16 and 20.
    if (head[12] != 'I' || head[13] != 'H' || head[14] != 'D' || head[15] != 'R') return false;
    const uint32_t w = bigEndian32(head + 16);
    const uint32_t h = bigEndian32(head + 20);
    // A set top bit would turn negative as int, so it is refused like zero.
    if (w == 0 || h == 0 || (w & 0x80000000u) || (h & 0x80000000u)) return false;
    width = int(w);
    height = int(h);
    return true;
}

// Starts after the first two bytes, so the first byte read must open the next marker. A segment's
// two-byte length counts itself, so length - 2 bytes are skipped to reach the next 0xFF.
bool probeJpeg(ByteReader& in, int& width, int& height) {
    uint8_t b = 0;
    if (!in.byte(b) || b != 0xFF) return false;
    for (;;) {
        uint8_t code = 0;
        if (!in.byte(code)) return false;
        if (code == 0xFF) continue;  // fill byte
        // Either of these codes before a frame header means no size is found.
        if (code == 0xD9 || code == 0xDA) return false;
        // These codes carry no length, so the next byte must start another marker.
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD8)) {
            if (!in.byte(b) || b != 0xFF) return false;
            continue;
        }
        uint8_t lengthBytes[2];
        if (!in.bytes(lengthBytes, 2)) return false;
        const int length = lengthBytes[0] << 8 | lengthBytes[1];
        if (length < 2) return false;
        const bool startOfFrame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (startOfFrame) {
            uint8_t frame[5];
            // The segment must hold its length bytes plus the five read here; height comes before
            // width. Frame bytes 08 00 F0 01 40 give height 240 and width 320.
            if (length < 7 || !in.bytes(frame, sizeof frame)) return false;
            height = frame[1] << 8 | frame[2];
            width = frame[3] << 8 | frame[4];
            return width != 0 && height > 0;
        }
        if (!in.skip(length - 2)) return false;
        if (!in.byte(b) || b != 0xFF) return false;
    }
}

// The header decides, read by the same code that decodes the file.
bool probeHeader(ByteReader& in, size_t headerBytes, bool (*readSize)(const uint8_t*, size_t, int&, int&), int& width,
                 int& height) {
    // Sized for the larger header so one buffer serves both readers; readSize gets the count
    // actually read and judges a short file itself.
    uint8_t head[std::max(BmpDecode::sizeHeaderBytes, TgaDecode::headerBytes)];
    if (std::fseek(in.file, 0, SEEK_SET) != 0) return false;
    const size_t got = std::fread(head, 1, std::min(headerBytes, sizeof head), in.file);
    return readSize(head, got, width, height);
}

bool probeGif(ByteReader& in, int& width, int& height) {
    uint8_t head[10];
    if (std::fseek(in.file, 0, SEEK_SET) != 0 || !in.bytes(head, sizeof head)) return false;
    // Little-endian: bytes 40 01 give 320.
    width = head[6] | head[7] << 8;
    height = head[8] | head[9] << 8;
    return width > 0 && height > 0;
}

}  // namespace

std::string lowerExtension(const std::string& path) {
    try {
        // std::filesystem gives "" for ".hidden" and for names without a dot; only A-Z are
        // lowered, so UTF-8 bytes pass unchanged.
        std::string extension = pathFromUtf8(path).extension().string();
        for (char& c : extension) {
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        }
        return extension;
    } catch (const std::exception&) {
        return {};
    }
}

bool isModelExtension(const std::string& e) { return oneOf(e, {".obj", ".gltf", ".glb", ".fbx", ".iqm", ".vox"}); }

bool isImageExtension(const std::string& e) { return oneOf(e, {".png", ".jpg", ".jpeg", ".bmp", ".tga", ".gif"}); }

bool isPaletteExtension(const std::string& e) {
    return oneOf(e, {".hex", ".gpl", ".ase", ".pal", ".act", ".aco", ".txt"});
}

std::string displayName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string documentNameOf(const std::string& path) {
    constexpr size_t maxBytes = 255;
    std::string name = displayName(path);
    // Drops as many bytes as the extension has: "robot.gltf" loses 5 and becomes "robot".
    name.resize(name.size() - lowerExtension(name).size());
    if (name.size() <= maxBytes) return name;
    // If byte 255 continues a character, the cut moves back to that character's lead byte,
    // dropping the whole character.
    size_t end = maxBytes;
    // Back off continuation bytes so no character is cut in half.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

bool probeImageSize(const std::string& path, int& width, int& height) {
    try {
        const std::filesystem::path file = pathFromUtf8(path);
        if (file.empty()) return false;
        // Regular files only: a FIFO would block and a folder has no header.
        const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat st {};
        // On success fdopen takes over the descriptor, so fclose below closes it; otherwise it is
        // closed by hand.
        ByteReader in{::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::fdopen(fd, "rb") : nullptr};
        if (!in.file) {
            ::close(fd);
            return false;
        }
        uint8_t start[2];
        bool ok = false;
        // A file shorter than two bytes is no image.
        if (in.bytes(start, 2)) {
            if (start[0] == 0x89 && start[1] == 'P') {
                ok = probePng(in, width, height);
            } else if (start[0] == 0xFF && start[1] == 0xD8) {
                ok = probeJpeg(in, width, height);
            } else if (start[0] == 'G' && start[1] == 'I') {
                ok = probeGif(in, width, height);
            } else if (BmpDecode::hasSignature(start, 2)) {
                ok = probeHeader(in, BmpDecode::sizeHeaderBytes, BmpDecode::readSize, width, height);
            } else if (lowerExtension(path) == ".tga") {
                // A TGA has no signature: only its name says what it is, as for the decoder.
                ok = probeHeader(in, TgaDecode::headerBytes, TgaDecode::readSize, width, height);
            }
        }
        std::fclose(in.file);
        return ok;
    } catch (const std::exception&) {
        return false;
    }
}
