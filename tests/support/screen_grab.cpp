// The window scripts' screenshots: the whole screen of the display the
// script runs on, written as a PNG, or only a digest of it to tell whether
// the screen changed. One small program in place of xwd and ImageMagick,
// which cost a third of a second of processor time per shot.
//   quorvel_screen_grab FILE.png
//   quorvel_screen_grab --digest
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Rows of 8-bit RGB, top first.
struct ScreenPixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

bool grabScreen(ScreenPixels& screen) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "quorvel_screen_grab: no display\n");
        return false;
    }
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    XImage* image = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) {
        std::fprintf(stderr, "quorvel_screen_grab: the screen could not be read\n");
        XCloseDisplay(display);
        return false;
    }
    // The masks say where each channel lies, whatever the server's order.
    const auto shiftOf = [](unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return shift;
    };
    const int redShift = shiftOf(image->red_mask), greenShift = shiftOf(image->green_mask),
              blueShift = shiftOf(image->blue_mask);
    screen.width = image->width;
    screen.height = image->height;
    screen.rgb.resize(size_t(screen.width) * size_t(screen.height) * 3);
    uint8_t* out = screen.rgb.data();
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            *out++ = uint8_t(pixel >> redShift);
            *out++ = uint8_t(pixel >> greenShift);
            *out++ = uint8_t(pixel >> blueShift);
        }
    XDestroyImage(image);
    XCloseDisplay(display);
    return true;
}

bool writePng(const ScreenPixels& screen, const char* path) {
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        std::fprintf(stderr, "quorvel_screen_grab: cannot write %s\n", path);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::fprintf(stderr, "quorvel_screen_grab: cannot encode %s\n", path);
        return false;
    }
    png_init_io(png, file);
    // Screens are mostly flat colour: the fastest level compresses them well.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, png_uint_32(screen.width), png_uint_32(screen.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < screen.height; ++y)
        png_write_row(png, screen.rgb.data() + size_t(y) * size_t(screen.width) * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// FNV-1a over the pixels: equal digests, an unchanged screen.
uint64_t digestOf(const ScreenPixels& screen) {
    uint64_t hash = 14695981039346656037ull;
    for (const uint8_t byte : screen.rgb) hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorvel_screen_grab FILE.png | --digest\n");
        return 2;
    }
    ScreenPixels screen;
    if (!grabScreen(screen)) return 1;
    if (std::strcmp(argv[1], "--digest") == 0) {
        std::printf("%016llx\n", static_cast<unsigned long long>(digestOf(screen)));
        return 0;
    }
    return writePng(screen, argv[1]) ? 0 : 1;
}
