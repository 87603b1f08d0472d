// The inputs of a batch and the names of what it writes: which files a
// folder contributes, one unique output path per input, the atlas frame
// names and paths, and the side files that go with an output. Nothing here
// writes a file.
#pragma once

#include <string>
#include <vector>

#include "batch/batch_options.h"

// One input of a run. `error` is set when the input was a folder whose
// listing failed part way, or a folder entry that could not be checked: the
// run reports it as that input's failure.
struct BatchInput {
    std::string path;
    std::string error;
};

// By the lower-cased extension.
bool isBatchImagePath(const std::string& path);  // .png .jpg .jpeg .bmp .tga .gif
bool isBatchModelPath(const std::string& path);  // .glb .gltf .obj .fbx .iqm .vox
bool isGifPath(const std::string& path);         // .gif

// The inputs in order: a folder gives its matching files one level deep,
// sorted by byte order, without those whose stem ends in "_processed" or
// "_pixel"; anything else is taken as it is. A folder that cannot be opened
// gives nothing; a matching entry whose type cannot be checked is an input
// with its error.
std::vector<BatchInput> collectBatchInputs(const BatchOptions& options, bool modelsWanted);

// One output path per input, in input order, no two with the same file name
// (compared in lower case). Still images go to the layout's texture folder
// under the output folder (ExportNames::engineTextureFolder, the table Export
// All uses); GIFs and models go to the output folder itself.
std::vector<std::string> planBatchOutputs(const BatchOptions& options, const std::vector<BatchInput>& inputs);

// One atlas frame name per input; not made unique.
std::vector<std::string> batchAtlasNames(const BatchOptions& options, const std::vector<BatchInput>& inputs);

std::string atlasPngPath(const BatchOptions& options);
std::string atlasJsonPath(const BatchOptions& options);

// Appends the palette file and engine import file that go with an output.
void appendSideFiles(const BatchOptions& options, const std::string& imagePath, std::vector<std::string>& list);
