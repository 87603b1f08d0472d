/*
 * Builds FBX inputs for the loader tests in two forms. Scene::text writes an ASCII document:
 * GlobalSettings from the scene's axis fields, then every object under Objects, and finally a
 * Connections section. Object ids come from one counter and only grow. Each connection line is
 * gathered in a separate stream while objects are written, then appended at the end. Materials are
 * written before nodes so nodes can refer to material ids by index. binaryTriangle builds a tree
 * of Record values whose properties are already encoded, and writeRecord serializes it depth
 * first, filling in each record's header once its end offset is known.
 */
#include "models/fbx_fixtures.h"

#include <cstring>
#include <sstream>

namespace FbxFixtures {

namespace {

// Standard base64 with '=' padding: each group of three bytes is packed into a 24-bit n and
// written as four 6-bit digits. For a last group of 0x41 0x42, n = 0x414200 gives digits 16, 20, 8
// ("QUI") and one '='. An empty vector gives an empty string.
std::string base64(const std::vector<uint8_t>& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Missing trailing bytes count as zero, so a partial last group uses the same shifts as a
        // full one.
        const uint32_t n = uint32_t(bytes[i]) << 16 | (i + 1 < bytes.size() ? uint32_t(bytes[i + 1]) << 8 : 0) |
                           (i + 2 < bytes.size() ? uint32_t(bytes[i + 2]) : 0);
        out += digits[n >> 18 & 63];
        out += digits[n >> 12 & 63];
        out += i + 1 < bytes.size() ? digits[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

// Flattens every component of every element (for example each std::array<double, 3>) into one
// comma list. count is supplied by the caller as elements times components, because the "*N"
// header counts scalars, not elements.
template <typename Values>
void writeArray(std::ostringstream& out, const char* key, const Values& values, size_t count) {
    out << "\t\t\t" << key << ": *" << count << " {\n\t\t\t\ta: ";
    bool first = true;
    for (const auto& value : values) {
        for (double v : value) {
            out << (first ? "" : ",") << v;
            first = false;
        }
    }
    out << "\n\t\t\t}\n";
}

// Same "*N { a: ... }" layout as writeArray but for ints, one indentation level shallower.
void writeInts(std::ostringstream& out, const char* key, const std::vector<int>& values) {
    out << "\t\t" << key << ": *" << values.size() << " {\n\t\t\ta: ";
    for (size_t i = 0; i < values.size(); ++i) out << (i ? "," : "") << values[i];
    out << "\n\t\t}\n";
}

// Any double quote inside text becomes a single quote, so the value cannot end the quoted string
// early.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) out += c == '"' ? '\'' : c;
    return out + "\"";
}

}  // namespace

// Builds a line for Material::properties, the text after "P: ". Values use the stream's default
// six significant digits, not the 17 that text() sets.
std::string colorProperty(const std::string& name, double r, double g, double b) {
    std::ostringstream out;
    out << quoted(name) << ", \"Color\", \"\", \"A\"," << r << "," << g << "," << b;
    return out.str();
}

MeshNode cube() {
    MeshNode node;
    node.name = "Cube";
    node.positions = {{-0.5, -0.5, -0.5}, {0.5, -0.5, -0.5}, {0.5, 0.5, -0.5}, {-0.5, 0.5, -0.5},
                      {-0.5, -0.5, 0.5},  {0.5, -0.5, 0.5},  {0.5, 0.5, 0.5},  {-0.5, 0.5, 0.5}};
    node.polygons = {{4, 5, 6, 7}, {1, 0, 3, 2}, {5, 1, 2, 6}, {0, 4, 7, 3}, {7, 6, 2, 3}, {0, 1, 5, 4}};
    return node;
}

// Corners 0,1,2 run counter-clockwise seen from +Z.
MeshNode triangle() {
    MeshNode node;
    node.name = "Triangle";
    node.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    node.polygons = {{0, 1, 2}};
    return node;
}

std::string Scene::text() const {
    std::ostringstream out;
    // 17 significant digits let every double read back exactly, so 0.1 prints as
    // 0.10000000000000001 rather than being rounded.
    out.precision(17);
    out << "; FBX 7.4.0 project file\n"
           "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7400\n}\n"
           "GlobalSettings:  {\n\tVersion: 1000\n\tProperties70:  {\n";
    auto intProperty = [&](const char* name, int value) {
        out << "\t\tP: \"" << name << "\", \"int\", \"Integer\", \"\"," << value << "\n";
    };
    intProperty("UpAxis", upAxis);
    intProperty("UpAxisSign", upSign);
    intProperty("FrontAxis", frontAxis);
    intProperty("FrontAxisSign", frontSign);
    intProperty("CoordAxis", coordAxis);
    intProperty("CoordAxisSign", coordSign);
    out << "\t\tP: \"UnitScaleFactor\", \"double\", \"Number\", \"\"," << unitScaleFactor << "\n\t}\n}\n";

    // Ids start at 100000 and only grow, so no two objects share an id. Id 0 is left for the scene
    // root, which top-level models and bones connect to.
    int64_t nextId = 100000;
    std::vector<int64_t> nodeIds, materialIds;
    // Connections are collected here while objects are written and emitted after the Objects
    // section closes.
    std::ostringstream links;
    out << "Objects:  {\n";
    // materialIds[i] is the id of materials[i]; node.materials indexes into this list when its
    // connections are written below.
    for (const Material& material : materials) {
        const int64_t id = nextId++;
        materialIds.push_back(id);
        out << "\tMaterial: " << id << ", " << quoted("Material::" + material.name)
            << ", \"\" {\n\t\tVersion: 102\n\t\tShadingModel: \"phong\"\n\t\tMultiLayer: 0\n\t\tProperties70:  {\n";
        for (const std::string& property : material.properties) out << "\t\t\tP: " << property << "\n";
        out << "\t\t}\n\t}\n";
        // Each texture gets its own id. An "OP" connection attaches it to its material under the
        // property named by texture.property.
        for (const Texture& texture : material.textures) {
            const int64_t textureId = nextId++;
            out << "\tTexture: " << textureId << ", \"Texture::T" << textureId
                << "\", \"\" {\n\t\tType: \"TextureVideoClip\"\n\t\tVersion: 202\n\t\tTextureName: \"Texture::T"
                << textureId << "\"\n";
            // Only embedded textures get a Media line. It names "Video::V<textureId>", the same
            // name the Video object below uses.
            if (texture.embedded) out << "\t\tMedia: \"Video::V" << textureId << "\"\n";
            out << "\t\tFileName: " << quoted(texture.fileName) << "\n\t\tRelativeFilename: "
                << quoted(texture.relativeName) << "\n\t}\n";
            links << "\tC: \"OP\"," << textureId << "," << id << ", " << quoted(texture.property) << "\n";
            // The video takes the next id after its texture and carries the image bytes
            // base64-encoded in Content. It is linked to the texture with an "OO" connection.
            if (texture.embedded) {
                const int64_t videoId = nextId++;
                out << "\tVideo: " << videoId << ", \"Video::V" << textureId
                    << "\", \"Clip\" {\n\t\tType: \"Clip\"\n\t\tFileName: " << quoted(texture.fileName)
                    << "\n\t\tRelativeFilename: " << quoted(texture.relativeName) << "\n\t\tContent: \""
                    << base64(texture.content) << "\"\n\t}\n";
                links << "\tC: \"OO\"," << videoId << "," << textureId << "\n";
            }
        }
    }
    for (const MeshNode& node : nodes) {
        // nodeIds records the model id, not the geometry id, so parent indices and the animation
        // target resolve to models.
        const int64_t geometryId = nextId++, modelId = nextId++;
        nodeIds.push_back(modelId);
        std::vector<int> indices;
        for (const std::vector<int>& polygon : node.polygons) {
            // The last corner of each polygon is stored as -index-1 to mark the polygon's end:
            // {0,1,2} becomes 0,1,-3 and {4,5,6,7} becomes 4,5,6,-8. A last index of 0 becomes -1,
            // so the marker never collides with index 0.
            for (size_t k = 0; k < polygon.size(); ++k) indices.push_back(k + 1 == polygon.size() ? -polygon[k] - 1 : polygon[k]);
        }
        out << "\tGeometry: " << geometryId << ", " << quoted("Geometry::" + node.name) << ", \"Mesh\" {\n";
        writeArray(out, "Vertices", node.positions, node.positions.size() * 3);
        writeInts(out, "PolygonVertexIndex", indices);
        out << "\t\tGeometryVersion: 124\n";
        // Collects the name of each layer element actually written, so Layer 0 below lists exactly
        // those.
        std::vector<std::string> layers;
        // The caller must supply one normal per polygon corner, in polygon order. The count is not
        // checked here.
        if (!node.normals.empty()) {
            out << "\t\tLayerElementNormal: 0 {\n\t\t\tVersion: 101\n\t\t\tName: \"\"\n"
                   "\t\t\tMappingInformationType: \"ByPolygonVertex\"\n\t\t\tReferenceInformationType: \"Direct\"\n";
            writeArray(out, "Normals", node.normals, node.normals.size() * 3);
            out << "\t\t}\n";
            layers.push_back("LayerElementNormal");
        }
        // An identity index list 0..n-1, so IndexToDirect maps corner i to entry i. It is reused
        // for the colour layer after clearing.
        std::vector<int> direct;
        if (!node.uvs.empty()) {
            out << "\t\tLayerElementUV: 0 {\n\t\t\tVersion: 101\n\t\t\tName: \"UVMap\"\n"
                   "\t\t\tMappingInformationType: \"ByPolygonVertex\"\n\t\t\tReferenceInformationType: \"IndexToDirect\"\n";
            writeArray(out, "UV", node.uvs, node.uvs.size() * 2);
            direct.clear();
            for (size_t i = 0; i < node.uvs.size(); ++i) direct.push_back(int(i));
            // The extra leading tab and the tab inside the key only deepen the indentation of the
            // index array.
            out << "\t";
            writeInts(out, "\tUVIndex", direct);
            out << "\t\t}\n";
            layers.push_back("LayerElementUV");
        }
        if (!node.colors.empty()) {
            out << "\t\tLayerElementColor: 0 {\n\t\t\tVersion: 101\n\t\t\tName: \"Col\"\n"
                   "\t\t\tMappingInformationType: \"ByPolygonVertex\"\n\t\t\tReferenceInformationType: \"IndexToDirect\"\n";
            writeArray(out, "Colors", node.colors, node.colors.size() * 4);
            direct.clear();
            for (size_t i = 0; i < node.colors.size(); ++i) direct.push_back(int(i));
            out << "\t";
            writeInts(out, "\tColorIndex", direct);
            out << "\t\t}\n";
            layers.push_back("LayerElementColor");
        }
        // Slot 0 for every polygon when none are given, as exporters write it.
        if (!node.polygonSlots.empty() || !node.materials.empty()) {
            const bool allSame = node.polygonSlots.empty();
            out << "\t\tLayerElementMaterial: 0 {\n\t\t\tVersion: 101\n\t\t\tName: \"\"\n"
                   "\t\t\tMappingInformationType: \""
                << (allSame ? "AllSame" : "ByPolygon") << "\"\n\t\t\tReferenceInformationType: \"IndexToDirect\"\n\t";
            writeInts(out, "\tMaterials", allSame ? std::vector<int>{0} : node.polygonSlots);
            out << "\t\t}\n";
            layers.push_back("LayerElementMaterial");
        }
        // Each element is referenced with TypedIndex 0, matching the single element numbered 0
        // written for each kind.
        out << "\t\tLayer: 0 {\n\t\t\tVersion: 100\n";
        for (const std::string& layer : layers)
            out << "\t\t\tLayerElement:  {\n\t\t\t\tType: \"" << layer << "\"\n\t\t\t\tTypedIndex: 0\n\t\t\t}\n";
        out << "\t\t}\n\t}\n";
        out << "\tModel: " << modelId << ", " << quoted("Model::" + node.name)
            << ", \"Mesh\" {\n\t\tVersion: 232\n\t\tProperties70:  {\n";
        // Writes the property name twice, as name and as type, with flags "A" followed by the
        // three components.
        auto vector = [&](const char* name, const std::array<double, 3>& v) {
            out << "\t\t\tP: \"" << name << "\", \"" << name << "\", \"\", \"A\"," << v[0] << "," << v[1] << "," << v[2]
                << "\n";
        };
        vector("Lcl Translation", node.translation);
        vector("Lcl Rotation", node.rotation);
        vector("Lcl Scaling", node.scaling);
        out << "\t\t}\n\t\tShading: T\n\t\tCulling: \"CullingOff\"\n\t}\n";
        // node.parent must index an earlier node, because nodeIds only holds models already
        // written. A node with no parent connects to the root id 0.
        const int64_t parentId = node.parent >= 0 ? nodeIds[size_t(node.parent)] : 0;
        links << "\tC: \"OO\"," << modelId << "," << parentId << "\n";
        links << "\tC: \"OO\"," << geometryId << "," << modelId << "\n";
        // Material connections follow node.materials order, which the header describes as the
        // node's slots in order.
        for (int material : node.materials) links << "\tC: \"OO\"," << materialIds[size_t(material)] << "," << modelId << "\n";
        // Adds one Skin on the geometry, one Cluster under it and one LimbNode bone under the
        // root, using three consecutive ids. The cluster lists every position index with weight 1
        // and identity Transform and TransformLink matrices.
        if (node.skinned) {
            const int64_t skin = nextId++, cluster = nextId++, bone = nextId++;
            std::vector<int> all;
            for (size_t i = 0; i < node.positions.size(); ++i) all.push_back(int(i));
            // A 4x4 identity matrix, listed row by row.
            const std::vector<int> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            out << "\tDeformer: " << skin << ", \"Deformer::Skin\", \"Skin\" {\n\t\tVersion: 101\n\t}\n";
            out << "\tDeformer: " << cluster << ", \"SubDeformer::Cluster\", \"Cluster\" {\n\t\tVersion: 100\n";
            writeInts(out, "Indexes", all);
            writeInts(out, "Weights", std::vector<int>(all.size(), 1));
            writeInts(out, "Transform", identity);
            writeInts(out, "TransformLink", identity);
            out << "\t}\n\tModel: " << bone << ", \"Model::Bone" << bone << "\", \"LimbNode\" {\n\t\tVersion: 232\n\t}\n";
            // Connection chain: bone to root, skin to geometry, cluster to skin, bone to cluster.
            links << "\tC: \"OO\"," << bone << ",0\n\tC: \"OO\"," << skin << "," << geometryId << "\n\tC: \"OO\"," << cluster
                  << "," << skin << "\n\tC: \"OO\"," << bone << "," << cluster << "\n";
        }
        // Adds a BlendShape on the geometry and a channel under it with full weight 100. The Shape
        // geometry moves position 0 by (0, 0, 1) and carries zero normals.
        if (node.morphed) {
            const int64_t blend = nextId++, channel = nextId++, shape = nextId++;
            out << "\tDeformer: " << blend << ", \"Deformer::Blend\", \"BlendShape\" {\n\t\tVersion: 100\n\t}\n";
            out << "\tDeformer: " << channel << ", \"SubDeformer::Key\", \"BlendShapeChannel\" {\n\t\tVersion: 100\n";
            writeInts(out, "FullWeights", {100});
            out << "\t}\n\tGeometry: " << shape << ", \"Geometry::Key\", \"Shape\" {\n\t\tVersion: 100\n";
            writeInts(out, "Indexes", {0});
            writeInts(out, "Vertices", {0, 0, 1});
            writeInts(out, "Normals", {0, 0, 0});
            out << "\t}\n";
            links << "\tC: \"OO\"," << blend << "," << geometryId << "\n\tC: \"OO\"," << channel << "," << blend
                  << "\n\tC: \"OO\"," << shape << "," << channel << "\n";
        }
    }
    // Skipped entirely when there are no nodes, since every stack animates nodeIds[0]. Each stack
    // takes four consecutive ids. Its one curve has two keys, valued 0 and 1. The key times and
    // attribute values are fixed literals.
    for (int stack = 0; stack < animationStacks && !nodeIds.empty(); ++stack) {
        const int64_t stackId = nextId++, layer = nextId++, curveNode = nextId++, curve = nextId++;
        out << "\tAnimationStack: " << stackId << ", \"AnimStack::Take" << stack << "\", \"\" {\n\t}\n";
        out << "\tAnimationLayer: " << layer << ", \"AnimLayer::Base\", \"\" {\n\t}\n";
        out << "\tAnimationCurveNode: " << curveNode << ", \"AnimCurveNode::T\", \"\" {\n\t\tProperties70:  {\n"
               "\t\t\tP: \"d|X\", \"Number\", \"\", \"A\",0\n\t\t\tP: \"d|Y\", \"Number\", \"\", \"A\",0\n"
               "\t\t\tP: \"d|Z\", \"Number\", \"\", \"A\",0\n\t\t}\n\t}\n";
        out << "\tAnimationCurve: " << curve << ", \"AnimCurve::\", \"\" {\n\t\tDefault: 0\n\t\tKeyVer: 4008\n"
               "\t\tKeyTime: *2 {\n\t\t\ta: 0,46186158000\n\t\t}\n";
        writeInts(out, "KeyValueFloat", {0, 1});
        writeInts(out, "KeyAttrFlags", {24836});
        writeInts(out, "KeyAttrDataFloat", {0, 0, 0, 0});
        writeInts(out, "KeyAttrRefCount", {2});
        out << "\t}\n";
        // Links layer to stack and curve node to layer. The curve node drives node 0's "Lcl
        // Translation", and the curve feeds the curve node's "d|X" channel.
        links << "\tC: \"OO\"," << layer << "," << stackId << "\n\tC: \"OO\"," << curveNode << "," << layer
              << "\n\tC: \"OP\"," << curveNode << "," << nodeIds[0] << ", \"Lcl Translation\"\n\tC: \"OP\"," << curve
              << "," << curveNode << ", \"d|X\"\n";
    }
    // Connections come last, after every object they refer to has been defined.
    out << "}\nConnections:  {\n" << links.str() << "}\n";
    return out.str();
}

}  // namespace FbxFixtures

namespace FbxFixtures {

namespace {

// One record of the binary form: a name, typed properties and children.
struct Record {
    std::string name;
    std::string properties;  // encoded
    // Number of properties appended so far; writeRecord writes it into the header.
    int count = 0;
    std::vector<Record> children;

    // Appends the type code, then the value's bytes in host byte order. These match the file's
    // little-endian layout only on little-endian machines.
    template <typename T>
    Record& raw(char type, const T& value) {
        properties += type;
        properties.append(reinterpret_cast<const char*>(&value), sizeof value);
        ++count;
        return *this;
    }
    Record& i64(int64_t v) { return raw('L', v); }
    Record& i32(int32_t v) { return raw('I', v); }
    Record& f64(double v) { return raw('D', v); }
    // A length-prefixed string without a terminator, so a value may contain NUL bytes, as
    // objectName produces.
    Record& str(const std::string& s) {
        properties += 'S';
        const uint32_t size = uint32_t(s.size());
        properties.append(reinterpret_cast<const char*>(&size), 4);
        properties += s;
        ++count;
        return *this;
    }
    template <typename T>
    Record& array(char type, const std::vector<T>& values) {
        properties += type;
        const uint32_t header[3] = {uint32_t(values.size()), 0, uint32_t(values.size() * sizeof(T))};
        properties.append(reinterpret_cast<const char*>(header), sizeof header);
        properties.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
        ++count;
        return *this;
    }
    Record& child(Record r) {
        children.push_back(std::move(r));
        return *this;
    }
};

Record record(const std::string& name) {
    Record r;
    r.name = name;
    return r;
}

// Header fields are 32-bit, or 64-bit when `wide`.
void putField(std::string& out, size_t at, uint64_t value, bool wide) {
    // at must already lie inside out, which writeRecord ensures by reserving the header before
    // patching it.
    if (wide) std::memcpy(&out[at], &value, 8);
    else {
        const uint32_t narrow = uint32_t(value);
        std::memcpy(&out[at], &narrow, 4);
    }
}

// Reserves three zeroed header fields (end offset, property count, property bytes) before writing
// the one-byte name length, the name, the properties and the children. A narrow "Version" record
// with i32(1000) takes 12 + 1 + 7 + 5 = 25 bytes.
void writeRecord(std::string& out, const Record& r, bool wide) {
    const size_t field = wide ? 8 : 4;
    const size_t start = out.size();
    out.append(field * 3, '\0');
    // The name length is a single byte, so names must stay under 256 bytes.
    out += char(r.name.size());
    out += r.name;
    out += r.properties;
    for (const Record& c : r.children) writeRecord(out, c, wide);
    // Only records with children end with a null record: three zero fields plus a zero name
    // length.
    if (!r.children.empty()) out.append(field * 3 + 1, '\0');
    // The end offset is absolute in the file, because out already holds the preamble and every
    // earlier record.
    putField(out, start, out.size(), wide);
    putField(out, start + field, uint64_t(r.count), wide);
    putField(out, start + field * 2, r.properties.size(), wide);
}

// An int property record: name, type, the label "Integer", empty flags, then the value.
Record property(const std::string& name, const std::string& type, int value) {
    return record("P").str(name).str(type).str("Integer").str("").i32(value);
}

Record vectorProperty(const std::string& name, const std::string& type, const std::array<double, 3>& v) {
    return record("P").str(name).str(type).str("").str("A").f64(v[0]).f64(v[1]).f64(v[2]);
}

}  // namespace

std::string binaryTriangle(const std::array<double, 3>& translation, const std::array<double, 3>& diffuse,
                           uint32_t version, const std::vector<std::array<int64_t, 2>>& extraLinks) {
    const int64_t geometry = binaryGeometryId, model = binaryModelId, material = binaryMaterialId;
    // Binary object names join name and class with the bytes "\0\1". The explicit length keeps the
    // NUL from cutting the literal short.
    auto objectName = [](const std::string& name, const std::string& kind) { return name + std::string("\0\1", 2) + kind; };
    std::vector<Record> top;
    top.push_back(record("FBXHeaderExtension").child(record("FBXHeaderVersion").i32(1003)).child(record("FBXVersion").i32(7400)));
    Record settings = record("Properties70");
    settings.child(property("UpAxis", "int", 2)).child(property("UpAxisSign", "int", 1));
    settings.child(property("FrontAxis", "int", 1)).child(property("FrontAxisSign", "int", -1));
    settings.child(property("CoordAxis", "int", 0)).child(property("CoordAxisSign", "int", 1));
    // UnitScaleFactor 100 matches the Scene default, so positions come out as written.
    settings.child(record("P").str("UnitScaleFactor").str("double").str("Number").str("").f64(100.0));
    top.push_back(record("GlobalSettings").child(record("Version").i32(1000)).child(settings));
    Record objects = record("Objects");
    // Vertices are a double array. The indices 0, 1, -3 mark the last corner as -index-1. The
    // material layer maps every polygon to slot 0.
    objects.child(record("Geometry")
                      .i64(geometry).str(objectName("Triangle", "Geometry")).str("Mesh")
                      .child(record("Vertices").array<double>('d', {0, 0, 0, 1, 0, 0, 0, 1, 0}))
                      .child(record("PolygonVertexIndex").array<int32_t>('i', {0, 1, -3}))
                      .child(record("LayerElementMaterial").i32(0)
                                 .child(record("MappingInformationType").str("AllSame"))
                                 .child(record("ReferenceInformationType").str("IndexToDirect"))
                                 .child(record("Materials").array<int32_t>('i', {0})))
                      .child(record("Layer").i32(0).child(
                          record("LayerElement").child(record("Type").str("LayerElementMaterial")).child(record("TypedIndex").i32(0)))));
    objects.child(record("Model")
                      .i64(model).str(objectName("Triangle", "Model")).str("Mesh")
                      .child(record("Properties70").child(vectorProperty("Lcl Translation", "Lcl Translation", translation))));
    objects.child(record("Material")
                      .i64(material).str(objectName("Paint", "Material")).str("")
                      .child(record("ShadingModel").str("lambert"))
                      .child(record("Properties70").child(vectorProperty("DiffuseColor", "Color", diffuse))));
    top.push_back(objects);
    Record links = record("Connections");
    // Model to root, geometry to model, material to model. extraLinks follow in the given order,
    // each child id then parent id.
    links.child(record("C").str("OO").i64(model).i64(0))
        .child(record("C").str("OO").i64(geometry).i64(model))
        .child(record("C").str("OO").i64(material).i64(model));
    for (const std::array<int64_t, 2>& link : extraLinks) links.child(record("C").str("OO").i64(link[0]).i64(link[1]));
    top.push_back(links);
    // From version 7500 the headers are 64-bit, matching the field width used in writeRecord.
    const bool wide = version >= 7500;
    // A 23-byte preamble given with an explicit length because it contains NUL bytes, followed by
    // the version as four host-order bytes.
    std::string out("Kaydara FBX Binary  \0\x1a\0", 23);
    out.append(reinterpret_cast<const char*>(&version), 4);
    for (const Record& r : top) writeRecord(out, r, wide);
    // The top level's closing null record: 3×4+1 = 13 bytes narrow, or 3×8+1 = 25 wide.
    out.append(wide ? 25 : 13, '\0');
    return out;
}

}  // namespace FbxFixtures
