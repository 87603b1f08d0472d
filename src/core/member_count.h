// The number of members of an aggregate, found at compile time, so that a
// table or a hand-written copy that must cover every member of a record can
// say so in a static_assert and stop building when a member is added.
#pragma once

#include <cstddef>

namespace MemberCount {

// Converts to any member type, so T{AnyMember{}...} accepts exactly as many
// as T has members.
struct AnyMember {
    template <typename T>
    operator T() const;
};

template <typename T, typename... Taken>
constexpr size_t of() {
    if constexpr (requires { T{Taken{}..., AnyMember{}}; }) {
        return of<T, Taken..., AnyMember>();
    } else {
        return sizeof...(Taken);
    }
}

}  // namespace MemberCount
