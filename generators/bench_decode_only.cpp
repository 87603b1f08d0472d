// Decodes image files the way the batch command reads them (row by row,
// as RGBA8) and does nothing else: the floor under a batch run of the same
// files, for bench/batch_vs_imagemagick.sh.
//
// usage: bench_decode_only FILE...
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/image_decode.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_decode_only FILE...\n");
        return 2;
    }
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        uint64_t sum = 0;
        int width = 0;
        const RgbaRowSink sink{[&](int w, int) {
                                   width = w;
                                   return true;
                               },
                               [&](int, const uint8_t* rgba) {
                                   // Touch the row, as any consumer would.
                                   sum += rgba[0] + rgba[size_t(width) * 4 - 1];
                                   return true;
                               }};
        const std::string message = decodeImageFileRows(argv[i], sink);
        if (!message.empty()) {
            std::fprintf(stderr, "%s: %s\n", argv[i], message.c_str());
            ++failed;
        }
        std::printf("%s %llu\n", argv[i], static_cast<unsigned long long>(sum));
    }
    return failed == 0 ? 0 : 1;
}
