/*
 * Runs this program as the FBX reader process. It checks the command line, refuses to run unless
 * standard input is a socket, and ties its own life to the parent's. It then reads one request
 * from standard input: a fixed-size header giving a byte count, then exactly that many FBX bytes.
 * It reads those bytes with FbxLoader::readFbx and writes the encoded answer to standard output.
 * Every path leaves through _exit with 0, 2 or the out-of-memory code.
 */
#include "models/fbx_reader_mode.h"

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "models/fbx_loader.h"
#include "models/fbx_wire.h"
#include "platform/child_process.h"

namespace FbxReaderMode {

namespace {

// A read may return fewer bytes than asked, so this loops until `size` bytes have arrived; EINTR
// is retried, while end of input before the last byte, or any other error, gives false.
bool readAll(int fd, char* into, size_t size) {
    while (size > 0) {
        const ssize_t got = ::read(fd, into, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        into += got;
        size -= size_t(got);
    }
    return true;
}

// The same loop for writing: a short write continues from where it stopped, and EINTR is retried.
bool writeAll(int fd, const char* from, size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, from, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        from += put;
        size -= size_t(put);
    }
    return true;
}

// Ends without destructors or exit handlers: the process has nothing to
// save, and what the reader left behind goes with it.
[[noreturn]] void end(int code) { ::_exit(code); }

}  // namespace

// The null checks on argv[1] and argv[2] come before strcmp, which must not see a null pointer.
bool isReaderCommandLine(int argc, char** argv) {
    return argc == 3 && argv[1] && argv[2] && std::strcmp(argv[1], readerFlag) == 0 &&
           std::strcmp(argv[2], protocolToken) == 0;
}

void runReader() {
    struct stat input {};
    // A failing fstat is treated like input that is not a socket.
    if (::fstat(STDIN_FILENO, &input) != 0 || !S_ISSOCK(input.st_mode)) {
        std::fputs("quorvel-mosaicor: this mode reads FBX files for the program itself; it is not for direct use.\n",
                   stderr);
        end(2);
    }
    // Ends with the program that started it, even when that one is killed
    // before it can end this reader.
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent is read before the death signal is set and compared after. If the parent ended in
    // between, the signal will never come and getppid now names another process, so the reader
    // ends at once.
    if (::getppid() != parent) end(2);
    ChildProcess::endWhenMemoryRunsOut();
    try {
        // The header has a fixed length; a stated size above SIZE_MAX could not be held in one
        // string, so it ends with 2 like a malformed header.
        std::string header(FbxWire::requestHeaderBytes, '\0');
        uint64_t size = 0;
        if (!readAll(STDIN_FILENO, header.data(), header.size()) || !FbxWire::readRequestHeader(header, size) ||
            size > uint64_t(SIZE_MAX))
            end(2);
        std::string bytes(size_t(size), '\0');
        if (!readAll(STDIN_FILENO, bytes.data(), bytes.size())) end(2);
        FbxLoader::FbxRead read;
        // bad_alloc goes on to the outer handler for the out-of-memory code. Any other exception
        // from the reader becomes an ordinary answer: an empty read carrying the exception's
        // message.
        try {
            read = FbxLoader::readFbx(bytes.data(), bytes.size(), FbxLoader::Prechecks::DoneByCaller);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            read = FbxLoader::FbxRead{};
            read.readerMessage = e.what();
        }
        // Frees the file's bytes before the answer is built, so the two large buffers are not held
        // at once.
        std::string().swap(bytes);
        const std::string answer = FbxWire::encodeAnswer(read);
        // Exit code 0 only when every byte of the answer was written.
        end(writeAll(STDOUT_FILENO, answer.data(), answer.size()) ? 0 : 2);
    } catch (const std::bad_alloc&) {
        end(ChildProcess::outOfMemoryExitCode);
    } catch (...) {
        end(2);
    }
}

}  // namespace FbxReaderMode
