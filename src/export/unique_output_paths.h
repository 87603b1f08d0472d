// Output file names that never collide within one export or batch.
#pragma once

#include <string>
#include <vector>

// One path per name, in order: folder + "/" + the sanitised name (image
// extension stripped, fallback "texture") + suffix + extension. A file name
// already given out in this call (compared with ASCII letters lowered) gets
// "_2", "_3", ... between the name and the suffix until it is new.
std::vector<std::string> planUniqueOutputPaths(const std::string& folder, const std::vector<std::string>& names,
                                               const std::string& extension, const std::string& suffix);
