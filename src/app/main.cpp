// Program entry. The windowed program is not built yet; the batch command
// arrives with its own entry routing.
#include <cstdio>

int main(int argc, char** argv) {
    std::fprintf(stderr, "Quorvel Mosaicor: the window is not built yet. Use --batch.\n");
    return 1;
}
