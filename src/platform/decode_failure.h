// Why an image file gave no pixels. Every decoder of this layer says it in
// its result, so the window, the batch and the log can name the real cause
// instead of guessing it from the file afterwards.
#pragma once

enum class DecodeFailure {
    None,
    Unreadable,   // missing, not a regular file, or a read error
    NotAnImage,   // a type or a start no decoder takes
    Damaged,      // truncated or corrupt data
    TooLarge,     // a header beyond ImageLimits
    OutOfMemory,  // no memory for the pixels or the decoder's own buffers
    RleBmp,       // a run-length-compressed BMP, which the BMP reader refuses
    Stopped,      // the caller's row handler stopped it; the caller knows why
};
