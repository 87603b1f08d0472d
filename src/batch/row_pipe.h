// Decoded rows of one image handed from the thread that decodes them to
// the thread that reduces them, through a fixed ring of row slots: the
// decoder runs ahead by at most the ring, so what the pair holds stays a
// few rows whatever the image's size. One producer, one consumer.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class RowPipe {
public:
    RowPipe(size_t rowBytes, int slots);

    // Producer: copies the next row in, waiting while the ring is full.
    // False once the consumer has stopped.
    bool push(const uint8_t* row);
    // Producer: no more rows come (decoding ended, whether or not it worked).
    void close();

    // Consumer: the next row, valid until release(); null once the pipe is
    // closed and every row was taken.
    const uint8_t* next();
    void release();
    // Consumer: takes no more rows; a waiting or later push fails.
    void stop();

private:
    const size_t rowBytes_;
    const size_t slots_;
    std::vector<uint8_t> ring_;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t pushed_ = 0;    // rows in so far
    size_t released_ = 0;  // rows the consumer is done with
    bool closed_ = false;
    bool stopped_ = false;
};
