#include "batch/row_pipe.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::vector<uint8_t> rowOf(int y, size_t bytes) {
    std::vector<uint8_t> row(bytes);
    for (size_t i = 0; i < bytes; ++i) row[i] = uint8_t(y * 7 + int(i));
    return row;
}

// Many more rows than slots: the producer keeps waiting on the consumer,
// and every row arrives once, whole and in order.
TEST(RowPipe, HandsEveryRowOverInOrder) {
    for (int slots : {1, 3, 32}) {
        RowPipe pipe(13, slots);
        bool pushedAll = true;
        std::thread producer([&] {
            for (int y = 0; y < 500; ++y) pushedAll = pipe.push(rowOf(y, 13).data()) && pushedAll;
            pipe.close();
        });
        int y = 0;
        for (const uint8_t* row = pipe.next(); row; row = pipe.next(), ++y) {
            ASSERT_EQ(std::vector<uint8_t>(row, row + 13), rowOf(y, 13)) << "slots " << slots << " row " << y;
            pipe.release();
        }
        producer.join();
        EXPECT_EQ(y, 500) << "slots " << slots;
        EXPECT_TRUE(pushedAll);
    }
}

// A consumer that gives up (an error, a cancel) frees a producer waiting on
// a full ring, and later rows are refused.
TEST(RowPipe, StoppingReleasesTheProducer) {
    RowPipe pipe(8, 2);
    int accepted = 0;
    std::thread producer([&] {
        for (int y = 0; y < 100; ++y) {
            if (!pipe.push(rowOf(y, 8).data())) break;
            ++accepted;
        }
        pipe.close();
    });
    ASSERT_NE(pipe.next(), nullptr);
    pipe.stop();
    producer.join();
    EXPECT_LE(accepted, 3);
    EXPECT_EQ(pipe.next(), nullptr);
}

TEST(RowPipe, ClosingEarlyEndsTheRows) {
    RowPipe pipe(4, 8);
    pipe.push(rowOf(0, 4).data());
    pipe.close();
    ASSERT_NE(pipe.next(), nullptr);
    pipe.release();
    EXPECT_EQ(pipe.next(), nullptr);
}

}  // namespace
