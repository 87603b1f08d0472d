// Opening an ordinary FBX file, as exporters write them, in this process and
// through the reader process the program starts for each FBX file: the
// difference is what reading in a separate process costs. The file is a
// text FBX grid of `quads` quads with normals and texture coordinates for
// each corner, one material and a 256x256 PNG stored in the file. Times are
// wall-clock: the reader process's work is not this process's CPU time.
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "io/png_encoder.h"
#include "models/fbx_child.h"
#include "models/fbx_loader.h"
#include "platform/image.h"
#include "platform/process_state.h"
#include "platform/trace_log.h"

namespace {

// Packs each three bytes into a 24-bit number and writes four 6-bit digits. Bytes past the end
// count as zero, and their digits become '='. A final single byte gives two digits plus "==".
std::string base64(const std::vector<uint8_t>& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t n = uint32_t(bytes[i]) << 16 | (i + 1 < bytes.size() ? uint32_t(bytes[i + 1]) << 8 : 0) |
                           (i + 2 < bytes.size() ? uint32_t(bytes[i + 2]) : 0);
        out += digits[n >> 18 & 63];
        out += digits[n >> 12 & 63];
        out += i + 1 < bytes.size() ? digits[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

std::vector<uint8_t> texturePng() {
    std::vector<uint8_t> pixels(256 * 256 * 4);
    // Alpha is always 255. The other bytes are scrambled from the byte index, so the PNG has
    // varied content to compress.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i % 4 == 3 ? 255 : (i * 2654435761u) >> 24);
    const Image image{pixels.data(), 256, 256, 1, PixelFormat::Rgba8};
    return encodePngRgba(image);
}

// A side x side grid of quads.
std::string gridFbx(int side) {
    std::ostringstream out;
    out << "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7400\n}\n"
           "GlobalSettings:  {\n\tVersion: 1000\n\tProperties70:  {\n"
           "\t\tP: \"UnitScaleFactor\", \"double\", \"Number\", \"\",100\n\t}\n}\nObjects:  {\n";
    // A grid of side quads has side + 1 vertices per row; side 32 gives 33 * 33 * 3 = 3267 vertex
    // values.
    const int stride = side + 1;
    out << "\tGeometry: 1, \"Geometry::Grid\", \"Mesh\" {\n\t\tVertices: *" << stride * stride * 3 << " {\n\t\t\ta: ";
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x) out << (x || y ? "," : "") << x << "," << y << ",0";
    const int quads = side * side;
    out << "\n\t\t}\n\t\tPolygonVertexIndex: *" << quads * 4 << " {\n\t\t\ta: ";
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int a = y * stride + x;
            // The last index of each polygon is written as -(index) - 1, which marks where the
            // polygon ends. At side 32 the first quad is 0,1,34,-34.
            out << (x || y ? "," : "") << a << "," << a + 1 << "," << a + stride + 1 << "," << -(a + stride) - 1;
        }
    out << "\n\t\t}\n\t\tGeometryVersion: 124\n\t\tLayerElementNormal: 0 {\n\t\t\tVersion: 102\n"
           "\t\t\tMappingInformationType: \"ByPolygonVertex\"\n\t\t\tReferenceInformationType: \"Direct\"\n"
           "\t\t\tNormals: *" << quads * 12 << " {\n\t\t\t\ta: ";
    // One normal per polygon corner: quads * 4 corners of 3 values each matches quads * 12.
    for (int i = 0; i < quads * 4; ++i) out << (i ? "," : "") << "0,0,1";
    out << "\n\t\t\t}\n\t\t}\n\t\tLayerElementUV: 0 {\n\t\t\tVersion: 101\n\t\t\tName: \"UVMap\"\n"
           "\t\t\tMappingInformationType: \"ByPolygonVertex\"\n\t\t\tReferenceInformationType: \"Direct\"\n"
           "\t\t\tUV: *" << quads * 8 << " {\n\t\t\t\ta: ";
    // One UV per corner, in the same corner order as the indices: (u0,v0), (u1,v0), (u1,v1),
    // (u0,v1), which makes quads * 8 values.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double u0 = double(x) / side, u1 = double(x + 1) / side;
            const double v0 = double(y) / side, v1 = double(y + 1) / side;
            out << (x || y ? "," : "") << u0 << "," << v0 << "," << u1 << "," << v0 << "," << u1 << "," << v1
                << "," << u0 << "," << v1;
        }
    // Connections attach the model to the root (0), the geometry and material to the model, the
    // texture to the material's DiffuseColor, and the video, with the PNG embedded as base64, to
    // the texture.
    out << "\n\t\t\t}\n\t\t}\n\t\tLayerElementMaterial: 0 {\n\t\t\tVersion: 101\n"
           "\t\t\tMappingInformationType: \"AllSame\"\n\t\t\tReferenceInformationType: \"IndexToDirect\"\n"
           "\t\t\tMaterials: *1 {\n\t\t\t\ta: 0\n\t\t\t}\n\t\t}\n\t\tLayer: 0 {\n\t\t\tVersion: 100\n"
           "\t\t\tLayerElement:  {\n\t\t\t\tType: \"LayerElementNormal\"\n\t\t\t\tTypedIndex: 0\n\t\t\t}\n"
           "\t\t\tLayerElement:  {\n\t\t\t\tType: \"LayerElementUV\"\n\t\t\t\tTypedIndex: 0\n\t\t\t}\n"
           "\t\t\tLayerElement:  {\n\t\t\t\tType: \"LayerElementMaterial\"\n\t\t\t\tTypedIndex: 0\n\t\t\t}\n"
           "\t\t}\n\t}\n"
           "\tModel: 2, \"Model::Grid\", \"Mesh\" {\n\t\tVersion: 232\n\t}\n"
           "\tMaterial: 3, \"Material::Paint\", \"\" {\n\t\tVersion: 102\n\t\tShadingModel: \"phong\"\n"
           "\t\tProperties70:  {\n\t\t\tP: \"DiffuseColor\", \"Color\", \"\", \"A\",0.8,0.6,0.4\n\t\t}\n\t}\n"
           "\tTexture: 4, \"Texture::Paint\", \"\" {\n\t\tType: \"TextureVideoClip\"\n\t\tVersion: 202\n"
           "\t\tMedia: \"Video::Paint\"\n\t\tFileName: \"paint.png\"\n\t\tRelativeFilename: \"paint.png\"\n\t}\n"
           "\tVideo: 5, \"Video::Paint\", \"Clip\" {\n\t\tType: \"Clip\"\n\t\tFileName: \"paint.png\"\n"
           "\t\tRelativeFilename: \"paint.png\"\n\t\tContent: \"" << base64(texturePng()) << "\"\n\t}\n}\n"
           "Connections:  {\n\tC: \"OO\",2,0\n\tC: \"OO\",1,2\n\tC: \"OO\",3,2\n"
           "\tC: \"OP\",4,3, \"DiffuseColor\"\n\tC: \"OO\",5,4\n}\n";
    return out.str();
}

std::string writeGrid(int side) {
    // The path carries the process id and the side, so concurrent runs and different sizes never
    // share a file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("quorvel-bench-" + std::to_string(getpid()) + "-" + std::to_string(side) + ".fbx"))
                                 .string();
    // The temporary stream is flushed and closed at the end of this statement, before the path is
    // returned.
    std::ofstream(path, std::ios::binary) << gridFbx(side);
    return path;
}

// These values are the first benchmark argument and pick the loader.
enum Road { InProcess = 0, ReaderProcess = 1 };

void BM_OpenFbx(benchmark::State& state) {
    // Tracing is off, so logging is not part of the timed open.
    TraceLog::setLevel(TraceLog::Level::None);
    // This benchmark program is not the reader; the built program is.
    const ProcessState::Scoped reader(&ProcessState::TestHooks::fbxReaderProgram, std::string(QUORVEL_BINARY));
    const int side = int(state.range(1));
    const std::string path = writeGrid(side);
    size_t triangles = 0;
    for (auto _ : state) {
        Models::ModelImportInfo info;
        std::string error;
        Models::DeferredImageList images;
        const Models::Model model = state.range(0) == InProcess
                                        ? FbxLoader::loadFbxModel(path, info, error, images)
                                        : FbxChild::loadFbxModel(path, info, error, images);
        if (model.meshes.empty()) state.SkipWithError(error.c_str());
        triangles = 0;
        // The count from the last iteration becomes the counter. Side 32 gives 1024 quads, or 2048
        // triangles, which matches the registration comment.
        for (const Models::Mesh& mesh : model.meshes) triangles += size_t(mesh.triangleCount);
        images.release();
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["triangles"] = double(triangles);
    // The file size is read before the file is removed.
    state.counters["file_kib"] = double(std::filesystem::file_size(path)) / 1024.0;
    std::filesystem::remove(path);
}
// Road (in this process, reader process) by grid side: 2,048, 20,000 and
// 180,000 triangles.
BENCHMARK(BM_OpenFbx)
    ->ArgsProduct({{InProcess, ReaderProcess}, {32, 100, 300}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    // A loaded machine's times jump about; the median of a few runs holds.
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
