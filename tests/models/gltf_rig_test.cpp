/*
 * Checks that loading a GLB with loadModelFile and then finishGltfModel yields an animation rig
 * with the expected clips, node order, mesh bindings and message. The helpers build a glTF in
 * memory with GltfBuilder, write it as a .glb into a temporary folder, and return the model
 * together with its import info. Each test then inspects info.rig. ClipTable runs a table of valid
 * and unreadable animation cases, NodesBreadthFirst checks how nodes are reordered, and
 * JointsPerSkinLimit checks the boundary at 256 joints per skin.
 */
#include "models/gltf_finish.h"
#include "models/gltf_loader.h"
#include "models/anim_rig.h"
#include "models/model_load.h"
#include "model_fixtures.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

using ModelFixtures::GltfBuilder;
using nlohmann::json;
using TestSupport::TempFolder;

namespace {

// Expected rig message when every animation in the file is rejected; several table cases share it.
const std::string notRead = "The model's animations could not be read. It opened without clips.";

// A translation sampler over `times` (values 0..n-1 on x).
json translationSampler(GltfBuilder& b, const std::vector<float>& times, const char* interpolation = "LINEAR") {
    // One VEC3 output per key time, so for times {0, 1} the output is {0,0,0, 1,0,0}. With
    // CUBICSPLINE this gives one output per key instead of three, which is why that case is
    // refused.
    std::vector<float> values;
    for (size_t k = 0; k < times.size(); ++k) values.insert(values.end(), {float(k), 0, 0});
    return {{"input", b.addFloats(times, "SCALAR")}, {"output", b.addFloats(values, "VEC3")}, {"interpolation", interpolation}};
}

// Builds a single channel wired to sampler 0. The name is left unset when empty, and the cases
// then expect a generated name such as "Clip 1".
json animation(const json& sampler, const json& target, const std::string& name = "") {
    json a = {{"samplers", json::array({sampler})}, {"channels", json::array({{{"sampler", 0}, {"target", target}}})}};
    if (!name.empty()) a["name"] = name;
    return a;
}

struct LoadedRig {
    Models::Model model;
    Models::ModelImportInfo info;
};

// loadModelFile must run before finishGltfModel, which takes the loaded model and the same path.
// The deferred image list is released only after both have run.
LoadedRig loadGlb(const GltfBuilder& builder) {
    TempFolder folder;
    const auto path = folder / "m.glb";
    ModelFixtures::writeFile(path, builder.glb());
    Models::DeferredImageList list;
    LoadedRig out;
    out.model = Models::loadModelFile(path.string(), list);
    out.info = GltfFinish::finishGltfModel(out.model, path.string());
    list.release();
    return out;
}

// A quad on node 0 and the animations given.
GltfBuilder quadWith(const std::vector<json>& animations) {
    GltfBuilder b;
    // The quad sits on node 0, which is the node that every `node0` target animates.
    b.addNode({{"mesh", b.addMesh(json::array({ModelFixtures::quadPrimitive(b)}))}});
    for (const json& a : animations) b.root["animations"].push_back(a);
    return b;
}

TEST(GltfRig, ClipTable) {
    // `rig` is whether info.rig should be non-null, `clips` is the expected clip names in order,
    // and `message` is the expected rig message, empty when there is none.
    struct Case {
        const char* name;
        std::function<GltfBuilder()> build;
        bool rig;
        std::vector<std::string> clips;
        std::string message;
    };
    const json node0 = {{"node", 0}, {"path", "translation"}};
    const std::vector<Case> cases = {
        {"no animations", [] { return quadWith({}); }, false, {}, ""},
        {"named and unnamed clips, one left out",
         [&] {
             GltfBuilder b = quadWith({});
             b.root["animations"].push_back(animation(translationSampler(b, {0, 1}), node0, "walk"));
             // Decreasing key times make this middle clip unreadable. The third clip is still
             // named "Clip 3", so generated names follow file position and not the count of kept
             // clips.
             b.root["animations"].push_back(animation(translationSampler(b, {0.5f, 0.25f}), node0));
             b.root["animations"].push_back(animation(translationSampler(b, {0, 2}), node0));
             return b;
         },
         true, {"walk", "Clip 3"}, "Animations left out because they could not be read: 1"},
        {"equal key times accepted",
         [&] {
             GltfBuilder b = quadWith({});
             // Equal key times count as non-decreasing and are kept.
             b.root["animations"].push_back(animation(translationSampler(b, {0, 0}), node0));
             return b;
         },
         true, {"Clip 1"}, ""},
        {"decreasing key times only",
         [&] {
             GltfBuilder b = quadWith({});
             b.root["animations"].push_back(animation(translationSampler(b, {0.5f, 0.25f}), node0));
             return b;
         },
         true, {}, notRead},
        {"weights only",
         [&] {
             GltfBuilder b = quadWith({});
             // The rig still exists but has no playable clips, and its message is the one about
             // morph targets.
             b.root["animations"].push_back(animation(translationSampler(b, {0, 1}), {{"node", 0}, {"path", "weights"}}));
             return b;
         },
         true, {}, "Animations that only change morph targets do not play in the preview."},
        {"no target node",
         [&] {
             GltfBuilder b = quadWith({});
             b.root["animations"].push_back(animation(translationSampler(b, {0, 1}), {{"path", "translation"}}));
             return b;
         },
         true, {}, notRead},
        {"rotation from VEC3 refused",
         [&] {
             GltfBuilder b = quadWith({});
             // This rotation channel is fed VEC3 output and is left out, while the translation
             // animation after it survives as "Clip 2".
             b.root["animations"].push_back(animation(translationSampler(b, {0, 1}), {{"node", 0}, {"path", "rotation"}}));
             b.root["animations"].push_back(animation(translationSampler(b, {0, 1}), node0));
             return b;
         },
         true, {"Clip 2"}, "Animations left out because they could not be read: 1"},
        {"cubic spline needs three outputs a key",
         [&] {
             GltfBuilder b = quadWith({});
             b.root["animations"].push_back(animation(translationSampler(b, {0, 1}, "CUBICSPLINE"), node0));
             return b;
         },
         true, {}, notRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadedRig loaded = loadGlb(c.build());
        // A rig is expected even when no clip survives; only the case without animations has none.
        ASSERT_EQ(loaded.info.rig != nullptr, c.rig);
        if (!loaded.info.rig) continue;
        std::vector<std::string> names;
        for (const auto& clip : loaded.info.rig->clips) {
            names.push_back(clip.name);
            // Every kept clip must keep at least one channel.
            EXPECT_FALSE(clip.channels.empty());
        }
        EXPECT_EQ(names, c.clips);
        EXPECT_EQ(loaded.info.rig->message, c.message);
    }
}

TEST(GltfRig, NodesBreadthFirst) {
    GltfBuilder b;
    // File order: A1, B1, A, B (children before their parents).
    const int a1 = b.addNode({{"translation", {1, 0, 0}}});
    // File indices are A1=0, B1=1, A=2, B=3. Breadth-first order puts the roots A and B first, so
    // the rig indices become A=0, B=1, A1=2, B1=3.
    const int bee1 = b.addNode({{"translation", {0, 0, 3}}});
    b.addNode({{"translation", {0, 1, 0}}, {"children", {a1}}});  // A
    b.addNode({{"translation", {0, 2, 0}}, {"children", {bee1}}, {"mesh", b.addMesh(json::array({ModelFixtures::quadPrimitive(b)}))}});
    b.root["animations"].push_back(animation(translationSampler(b, {0, 1}), {{"node", a1}, {"path", "translation"}}));
    const LoadedRig loaded = loadGlb(b);
    ASSERT_TRUE(loaded.info.rig);
    const auto& nodes = loaded.info.rig->nodes;
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_FLOAT_EQ(nodes[0].restTranslation.y, 1);  // A
    EXPECT_FLOAT_EQ(nodes[1].restTranslation.y, 2);  // B
    EXPECT_FLOAT_EQ(nodes[2].restTranslation.x, 1);  // A1
    EXPECT_FLOAT_EQ(nodes[3].restTranslation.z, 3);  // B1
    EXPECT_EQ(nodes[2].parent, 0);
    EXPECT_EQ(nodes[3].parent, 1);
    // The channel aimed at file node 0 (A1) is remapped to rig node 2.
    EXPECT_EQ(loaded.info.rig->clips[0].channels[0].node, 2);
    ASSERT_EQ(loaded.info.rig->meshBindings.size(), 1u);
    // The mesh lives on file node 3 (B), so its binding is remapped to rig node 1.
    EXPECT_EQ(loaded.info.rig->meshBindings[0].node, 1);
}

TEST(GltfRig, JointsPerSkinLimit) {
    // 256 joints is the largest count allowed; 257 keeps the rig and its skins but drops every
    // clip.
    for (int joints : {256, 257}) {
        SCOPED_TRACE(joints);
        GltfBuilder b = quadWith({});
        std::vector<int> list;
        // Each joint is a fresh empty node, so the joint count alone drives the outcome.
        for (int j = 0; j < joints; ++j) list.push_back(b.addNode(json::object()));
        b.root["skins"].push_back({{"joints", list}});
        b.root["animations"].push_back(animation(translationSampler(b, {0, 1}), {{"node", 0}, {"path", "translation"}}));
        const LoadedRig loaded = loadGlb(b);
        ASSERT_TRUE(loaded.info.rig);
        if (joints == 256) {
            EXPECT_EQ(loaded.info.rig->clips.size(), 1u);
            EXPECT_EQ(loaded.info.rig->skins[0].joints.size(), 256u);
        } else {
            EXPECT_TRUE(loaded.info.rig->clips.empty());
            EXPECT_EQ(loaded.info.rig->message, "The model has more than 256 bones in a skin. It opened without clips.");
        }
    }
}

}  // namespace
