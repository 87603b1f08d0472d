/*
 * Runs the ring as two counters under one mutex: pushed_ picks the producer's slot and released_
 * the consumer's, each modulo slots_, and every change wakes the other side through one condition
 * variable. Because push waits until fewer than slots_ rows are unreleased, the slot it fills is
 * never the one next() handed out, so the copy itself runs unlocked.
 */
#include "batch/row_pipe.h"

#include <cstring>

RowPipe::RowPipe(size_t rowBytes, int slots)
    : rowBytes_(rowBytes), slots_(size_t(slots > 0 ? slots : 1)), ring_(rowBytes_ * slots_) {}

bool RowPipe::push(const uint8_t* row) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || pushed_ - released_ < slots_; });
    if (stopped_) return false;
    const size_t slot = pushed_ % slots_;
    // The slot is free: the consumer reads only slots below pushed_.
    lock.unlock();
    std::memcpy(ring_.data() + slot * rowBytes_, row, rowBytes_);
    lock.lock();
    ++pushed_;
    changed_.notify_all();
    return true;
}

void RowPipe::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}

const uint8_t* RowPipe::next() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || closed_ || pushed_ > released_; });
    if (stopped_ || pushed_ == released_) return nullptr;
    // Does not advance; calling next() again before release() returns the same row.
    return ring_.data() + (released_ % slots_) * rowBytes_;
}

void RowPipe::release() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++released_;
    changed_.notify_all();
}

void RowPipe::stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
}
