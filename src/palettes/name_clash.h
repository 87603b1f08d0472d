// The answer to a name that is already in use, asked by the palette library
// and the preset store when something new would take it.
#pragma once

#include <functional>
#include <string>

enum class NameClash {
    Replace = 0,   // the existing item takes the new content
    KeepBoth = 1,  // the new item is added under a unique name
    Cancel = 2,    // nothing changes
};

// Asked with the name in use.
using NameClashCallback = std::function<NameClash(const std::string& name)>;
