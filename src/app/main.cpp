// Program entry: the console batch command, or the windowed program.
#include <cstdio>

#include "app/entry_routing.h"
#include "batch/batch_command.h"

int main(int argc, char** argv) {
    if (EntryRouting::isBatchCommandLine(argc, argv)) return runBatchCommandLine(argc, argv);
    std::fprintf(stderr, "Quorvel Mosaicor: the window is not built yet. Use --batch, or --help for the options.\n");
    return 1;
}
