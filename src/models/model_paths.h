// Where the files a model names are looked for. A model file comes from
// elsewhere, so a name written in it never reaches outside the model's
// folder tree: an absolute name or one whose ".." climbs out of the folder is
// treated as missing and never opened (the name search below still looks for
// its file name inside the folder), and neither is a file whose real path
// (symbolic links resolved) lies outside the folder's real path.
#pragma once

#include <string>
#include <vector>

namespace Models {

// The folder of a model file (UTF-8), "." when the path has none.
std::string modelDirectory(const std::string& path);

// True when `reference` (separators as written, backslashes counted as
// separators) names a place inside the folder it is relative to: not
// absolute, not empty, and no ".." that leaves the folder.
bool staysInsideFolder(const std::string& reference);

// The real path of `path` when it lies inside the folder tree of
// `modelFolder`, both with their symbolic links resolved; "" when it lies
// outside or either cannot be resolved.
std::string realPathInsideFolder(const std::string& modelFolder, const std::string& path);

// The one gate for every file a model names (textures, material libraries,
// buffers, images): `path` as it is when its real path lies inside the
// folder tree of `modelFolder`, or when it names nothing (opening it then
// fails as it would anyway); "" when it leads outside.
std::string confineToModelFolder(const std::string& modelFolder, const std::string& path);

// folder + "/" + reference as text, or "" when the reference leaves the
// folder, by its name (see staysInsideFolder) or by its real path
// (confineToModelFolder).
std::string resolveModelPath(const std::string& folder, const std::string& reference);

// Finds a file a model names: the reference joined to the model folder when
// that is an existing regular file inside it; else the first entry whose file
// name equals the reference's last component without ASCII case, in the
// model folder, then its "textures", "Textures", "tex" and "maps" folders.
// Entries whose real path lies outside the model folder are passed over.
// "" when nothing matches. A failing folder listing throws
// std::filesystem::filesystem_error.
std::string findTextureFile(const std::string& modelFolder, const std::string& reference);

// Appends `text` unless the list holds it already.
void appendUnique(std::vector<std::string>& list, const std::string& text);

// The last component of a reference written on any system ("a\\b/c.png"
// gives "c.png").
std::string referenceFileName(const std::string& reference);

}  // namespace Models
