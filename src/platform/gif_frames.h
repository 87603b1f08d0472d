// Steps the GIF decoder of the program's one stb_image build through a file
// frame by frame, for the animation reader. Each frame comes back as the whole
// RGBA8 canvas after that frame was drawn over the ones before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class GifFrameStepper {
public:
    // Reads `bytes` in place; they must outlive the stepper. `size` must fit
    // in an int.
    GifFrameStepper(const uint8_t* bytes, size_t size);
    ~GifFrameStepper();
    GifFrameStepper(const GifFrameStepper&) = delete;
    GifFrameStepper& operator=(const GifFrameStepper&) = delete;

    // Decodes the next frame. Null at the end of the file or on damaged data;
    // otherwise width() x height() x 4 bytes owned by the stepper, valid until
    // the next call.
    const uint8_t* next();

    // Of the last frame decoded.
    int width() const;
    int height() const;
    int delayMs() const;
    // The frame's disposal method (0 to 3) from its control extension.
    int disposal() const;

    // Clears the saved canvas the decoder restores for disposal 2, so that
    // the area comes back transparent. Only after a frame was decoded.
    void clearSavedCanvas();

private:
    struct State;
    std::unique_ptr<State> state_;
};
