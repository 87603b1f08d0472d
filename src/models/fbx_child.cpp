#include "models/fbx_child.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "io/safe_file.h"
#include "models/fbx_loader.h"
#include "models/fbx_reader_mode.h"
#include "models/fbx_scene.h"
#include "models/fbx_wire.h"
#include "models/model_paths.h"
#include "platform/process_state.h"
#include "platform/text.h"
#include "platform/trace_log.h"

namespace FbxChild {

namespace {

constexpr uint64_t mebibyte = uint64_t(1) << 20;
// Enough of a reader's message to say what it found.
constexpr size_t maxMessageBytes = 1024;

// The request: its header, then the file's bytes read straight in after it.
bool readRequest(const std::string& path, std::string& request, std::string& error) {
    std::ifstream in(pathFromUtf8(path), std::ios::binary | std::ios::ate);
    if (!in) {
        error = tr("The file could not be opened.");
        return false;
    }
    const std::streamoff size = in.tellg();
    in.seekg(0);
    if (size < 0 || !in) {
        error = tr("The file could not be opened.");
        return false;
    }
    request = FbxWire::requestHeader(uint64_t(size));
    request.resize(FbxWire::requestHeaderBytes + size_t(size));
    if (!in.read(request.data() + FbxWire::requestHeaderBytes, size)) {
        error = tr("The file could not be opened.");
        return false;
    }
    return true;
}

// Why a reader that gave no answer did not, in the user's words.
std::string reasonFor(const ChildProcess::Result& result) {
    switch (result.ending) {
        case ChildProcess::Ending::OutOfMemory: return tr("Reading it needed more memory than the limit.");
        case ChildProcess::Ending::TimedOut: return tr("Reading it took longer than the time limit.");
        case ChildProcess::Ending::OutputTooLarge: return tr("The model in it is too large to open.");
        case ChildProcess::Ending::Cancelled: return tr("Canceled.");
        case ChildProcess::Ending::NotStarted: return tr("The FBX reader could not be started.");
        case ChildProcess::Ending::Crashed:
        case ChildProcess::Ending::Finished: break;
    }
    return tr("The file is damaged.");
}

// The reader's heap starts empty and grows by tens of MB for an ordinary
// file: in huge pages that is a few page faults instead of thousands, which
// is most of what a fresh process costs. The user's own settings stay.
std::string readerTunables() {
    std::string tunables = "glibc.malloc.hugetlb=1";
    if (const char* existing = std::getenv("GLIBC_TUNABLES"); existing && *existing)
        tunables = std::string(existing) + ":" + tunables;
    return tunables;
}

}  // namespace

ChildProcess::Limits limitsFor(uint64_t fileBytes) {
    ChildProcess::Limits limits;
    // The program's own mappings take a few hundred MiB of the first GiB.
    // Images stored in the file travel undecoded (this process decodes
    // them), so they count as the file's bytes.
    const uint64_t capped = std::min<uint64_t>(fileBytes, uint64_t(1) << 40);
    limits.memoryBytes = std::min<uint64_t>(4096 * mebibyte, 1024 * mebibyte + 32 * capped);
    limits.memoryBound = ChildProcess::sanitizedBuild() ? ChildProcess::MemoryBound::SanitizerOptions
                                                         : ChildProcess::MemoryBound::AddressSpace;
    limits.cpuSeconds = unsigned(std::min<uint64_t>(600, 30 + capped / mebibyte));
    limits.wallSeconds = 2.0 * limits.cpuSeconds + 10.0;
    limits.maxOutputBytes = size_t(limits.memoryBytes);
    return limits;
}

std::string readerProgram() {
    const std::string& hooked = ProcessState::testHooks().fbxReaderProgram;
    return hooked.empty() ? std::string("/proc/self/exe") : hooked;
}

Models::Model loadFbxModel(const std::string& path, Models::ModelImportInfo& info, std::string& error,
                           Models::DeferredImageList& images) {
    std::string request;
    if (!readRequest(path, request, error)) return Models::Model{};
    const size_t fileBytes = request.size() - FbxWire::requestHeaderBytes;
    // Our own checks run here: they are fuzzed, and their reasons are more
    // precise than a process that died.
    std::string refused = FbxScene::precheckFbxBytes(request.data() + FbxWire::requestHeaderBytes, fileBytes);
    if (!refused.empty()) {
        error = std::move(refused);
        return Models::Model{};
    }

    ChildProcess::Request run;
    run.program = readerProgram();
    run.args = {FbxReaderMode::readerFlag, FbxReaderMode::protocolToken};
    run.environment = {{"GLIBC_TUNABLES", readerTunables()}};
    run.input = request;
    run.limits = limitsFor(fileBytes);
    if (const unsigned cpu = ProcessState::testHooks().fbxReaderCpuSeconds; cpu > 0) {
        run.limits.cpuSeconds = cpu;
        run.limits.wallSeconds = 2.0 * cpu;
    }
    run.cancel = images.cancelFlag;
    ChildProcess::Result result = ChildProcess::run(run);
    std::string().swap(request);

    FbxLoader::FbxRead read;
    const bool answered = result.ending == ChildProcess::Ending::Finished && result.exitCode == 0 &&
                          FbxWire::decodeAnswer(result.output, read);
    std::string().swap(result.output);
    if (!answered) {
        if (result.ending == ChildProcess::Ending::Crashed)
            TraceLog::warning("MODEL: [%s] The FBX reader ended with signal %d", path.c_str(), result.signal);
        else if (result.ending == ChildProcess::Ending::Finished)
            TraceLog::warning("MODEL: [%s] The FBX reader ended with code %d and %s answer", path.c_str(),
                              result.exitCode, result.exitCode == 0 ? "a damaged" : "no");
        error = reasonFor(result);
        return Models::Model{};
    }
    // The reader's words may quote the file: kept short and valid UTF-8.
    if (read.readerMessage.size() > maxMessageBytes) read.readerMessage.resize(maxMessageBytes);
    read.readerMessage = sanitizeUtf8(read.readerMessage);
    return FbxLoader::finishFbxModel(std::move(read), Models::modelDirectory(path), info, error, images);
}

}  // namespace FbxChild
