// FBX files read in a reader process of their own (FbxReaderMode): the
// reader library is a third party's that may abort or allocate without end
// on a damaged file, and such a file must cost that process only, never the
// open document or the rest of a batch. One process per file, under limits
// on memory, CPU time and the size of its answer; the load's cancel flag
// ends it. The process gets the file's bytes (the ones our pre-checks passed
// here) and opens no file itself; its answer is checked as outside input
// (FbxWire), and the textures it names are found and decoded here, inside
// the model's folder tree (FbxLoader::finishFbxModel), with the same
// decoders as every image.
#pragma once

#include <cstdint>
#include <string>

#include "models/deferred_images.h"
#include "models/model.h"
#include "models/model_import_info.h"
#include "platform/child_process.h"

namespace FbxChild {

// FbxLoader::loadFbxModel through a reader process: the same model, or no
// mesh with the reason in `error` (translated): the reader's own, or for a
// process that did not answer, "The file is damaged.", "Reading it needed
// more memory than the limit.", "Reading it took longer than the time
// limit." and the like. The cancel flag of `images` kills the process.
Models::Model loadFbxModel(const std::string& path, Models::ModelImportInfo& info, std::string& error,
                           Models::DeferredImageList& images);

// The limits for a file of `fileBytes` bytes: memory of 1 GiB plus 32 bytes
// for each byte of the file (the reader's tokens, its scene, our corners and
// the answer), at most 4 GiB; CPU time of 30 s plus 1 s a MiB, at most
// 600 s, and twice that plus 10 s of wall time; an answer no larger than
// the memory.
ChildProcess::Limits limitsFor(uint64_t fileBytes);

// The program run as the reader: this one, or the test hook's.
std::string readerProgram();

}  // namespace FbxChild
