/*
 * Orders names with digit runs compared by value: leading zeros are skipped, the shorter remaining
 * run is smaller, and runs of equal length compare with memcmp, so 9 comes before 10.
 */
#include "anim/natural_order.h"

#include <cstring>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool naturalLess(const std::string& a, const std::string& b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            while (i < a.size() && a[i] == '0') ++i;
            while (j < b.size() && b[j] == '0') ++j;
            size_t endA = i;
            size_t endB = j;
            while (endA < a.size() && isDigit(a[endA])) ++endA;
            while (endB < b.size() && isDigit(b[endB])) ++endB;
            const size_t lengthA = endA - i;
            const size_t lengthB = endB - j;
            if (lengthA != lengthB) return lengthA < lengthB;
            const int order = std::memcmp(a.data() + i, b.data() + j, lengthA);
            if (order != 0) return order < 0;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j]) return static_cast<signed char>(a[i]) < static_cast<signed char>(b[j]);
        ++i;
        ++j;
    }
    // Whatever is left decides: "f" comes before "f1", while "f07" against "f7" leaves nothing on
    // either side, so neither is less.
    return a.size() - i < b.size() - j;
}
