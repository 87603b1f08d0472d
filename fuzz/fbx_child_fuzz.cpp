// The FBX road as a document opens it, on untrusted bytes: the file on disk,
// our pre-checks, a reader process (this very program, started in its
// reader mode), its answer checked here, the textures found and decoded,
// the images taken out. Whatever the reader does with the bytes, the open
// fails with the FBX message or gives a model that holds together.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "models/fbx_reader_mode.h"
#include "models/model_asset.h"
#include "platform/process_state.h"
#include "platform/trace_log.h"

namespace {

// One folder for the run, holding the input under a fixed name; removed
// when the run ends.
struct InputFile {
    std::filesystem::path folder;
    std::string path;
    InputFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-fbx-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        path = (folder / "input.fbx").string();
    }
    ~InputFile() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

bool meshHoldsTogether(const Models::Mesh& mesh) {
    const size_t vertices = size_t(mesh.vertexCount);
    if (mesh.vertexCount < 1 || mesh.triangleCount < 1 || mesh.positions.size() != vertices * 3) return false;
    if (mesh.indices.empty()) return vertices == size_t(mesh.triangleCount) * 3;
    if (mesh.indices.size() != size_t(mesh.triangleCount) * 3) return false;
    for (uint16_t index : mesh.indices)
        if (index >= vertices) return false;
    return true;
}

}  // namespace

// The reader process is this program run again with the reader arguments:
// it reads, answers and ends before the fuzzer starts.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (FbxReaderMode::isReaderCommandLine(*argc, *argv)) FbxReaderMode::runReader();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TraceLog::setLevel(TraceLog::Level::None);
    // A reader that runs on is ended well inside the fuzzer's own timeout.
    static const ProcessState::Scoped readerTime(&ProcessState::TestHooks::fbxReaderCpuSeconds, 4u);
    static const InputFile input;
    const std::string& path = input.path;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        if (!out) std::abort();
    }
    const ModelAsset::LoadedModel loaded = ModelAsset::loadModelForDocument(path, nullptr, nullptr);
    if (!loaded.error.empty()) {
        const std::string head = "Quorvel could not read the FBX file:\n" + path + "\n\n";
        if (loaded.error.compare(0, head.size(), head) != 0 || loaded.error.size() == head.size()) __builtin_trap();
        if (!loaded.model.meshes.empty() || !loaded.images.empty()) __builtin_trap();
        return 0;
    }
    const Models::Model& model = loaded.model;
    if (model.meshes.empty() || model.meshMaterial.size() != model.meshes.size()) __builtin_trap();
    if (loaded.importInfo.materialNames.size() != model.materials.size()) __builtin_trap();
    for (size_t i = 0; i < model.meshes.size(); ++i) {
        if (!meshHoldsTogether(model.meshes[i])) __builtin_trap();
        if (model.meshMaterial[i] < 0 || size_t(model.meshMaterial[i]) >= model.materials.size()) __builtin_trap();
    }
    return 0;
}
