// glTF models: the shipped car files, the part paths scene data uses, and bad files refused.
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/CoreFixture.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Model.h"

namespace {

using testing_core::CoreTest;

// Encodes bytes as padded base64, so that a test document can carry its buffer in a data URI and
// needs no second file. Three bytes become four characters: the 42 bytes of Triangle give 56,
// without padding. Empty input gives an empty string.
std::string Base64(const std::vector<uint8_t>& in) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < in.size(); i += 3) {
        uint32_t v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        for (int s = 18; s >= 0; s -= 6)
            out += k[(v >> s) & 63];
    }
    // One or two bytes are left over. One byte gives two characters and "==", two bytes give three
    // characters and a single "=".
    if (i < in.size()) {
        uint32_t v = in[i] << 16;
        if (i + 1 < in.size()) v |= in[i + 1] << 8;
        out += k[(v >> 18) & 63];
        out += k[(v >> 12) & 63];
        out += i + 1 < in.size() ? k[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

/// One triangle, in glTF's own frame: (1,0,0) (0,1,0) (0,0,0), counter-clockwise seen from +Z.
nlohmann::json Triangle() {
    // Nine 4-byte floats, then three 2-byte indices. The buffer views below repeat these sizes and
    // the offset 36, so they must change together.
    std::vector<uint8_t> bin(36 + 6);
    const float pos[9] = {1, 0, 0, 0, 1, 0, 0, 0, 0};
    const uint16_t idx[3] = {0, 1, 2};
    std::memcpy(bin.data(), pos, 36);
    std::memcpy(bin.data() + 36, idx, 6);
    // In these initializer lists, a list made up only of pairs that start with a string becomes an
    // object and other lists become arrays. The extra braces around scenes, nodes, meshes and the
    // rest are what make them arrays.
    return {
        {"asset", {{"version", "2.0"}}},
        {"scene", 0},
        {"scenes", {{{"nodes", {0}}}}},
        {"nodes",
         {{{"name", "Root"}, {"translation", {2, 0, 0}}, {"children", {1}}}, {{"name", "Tri"}, {"mesh", 0}}}},
        {"meshes",
         {{{"name", "Tri"},
           {"primitives", {{{"attributes", {{"POSITION", 0}}}, {"indices", 1}, {"material", 0}}}}}}},
        {"materials",
         {{{"name", "Red"},
           {"pbrMetallicRoughness", {{"baseColorFactor", {1, 0, 0, 1}}, {"roughnessFactor", 0.25}}}}}},
        {"buffers",
         {{{"byteLength", bin.size()}, {"uri", "data:application/octet-stream;base64," + Base64(bin)}}}},
        {"bufferViews",
         {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 36}},
          {{"buffer", 0}, {"byteOffset", 36}, {"byteLength", 6}}}},
        {"accessors",
         {{{"bufferView", 0}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}},
          {{"bufferView", 1}, {"componentType", 5123}, {"count", 3}, {"type", "SCALAR"}}}},
    };
}

// Goes through the same byte entry point as a real file. The name passed here becomes the front of
// the material paths, as in "test.gltf#Red". On failure the pointer is null and the reason is in
// error.
eng::ModelPtr FromJson(const nlohmann::json& doc, std::string& error) {
    std::string text = doc.dump();
    return eng::Model::FromBytes(std::vector<uint8_t>(text.begin(), text.end()), "test.gltf", error);
}

// Follows one triangle through the change from glTF's frame to ours: positions, node translation,
// winding, generated normals and material.
TEST(ModelTest, TriangleComesInMirroredWithItsFrontKept) {
    std::string error;
    auto model = FromJson(Triangle(), error);
    ASSERT_TRUE(model) << error;
    auto mesh = model->FindMesh("Tri");
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->Validate(), "");
    ASSERT_EQ(mesh->vertices.size(), 3u);
    // glTF's +X is our -X.
    EXPECT_FLOAT_EQ(mesh->vertices[0].x, -1.0f);
    // Node translations are mirrored like the vertices; otherwise parts would land on the wrong
    // side of the model.
    EXPECT_FLOAT_EQ(model->nodes.at(0).position.x, -2.0f);
    // Facing +Z in the file; mirrored, the front (our winding) must still face +Z, and the smooth
    // normals made for a file without any point the same way.
    const auto& v = mesh->vertices;
    const auto& t = mesh->triangles;
    // Mirroring X alone would turn the face round. With the file's corner order the mirrored
    // points (-1,0,0), (0,1,0), (0,0,0) give a cross product with z = -1; swapping two corners
    // gives +1.
    eng::Vector3 front = eng::Vector3::Cross(v[t[1]] - v[t[0]], v[t[2]] - v[t[0]]);
    EXPECT_GT(front.z, 0.0f);
    EXPECT_NEAR(mesh->normals.at(0).z, 1.0f, 1e-5f);
    auto red = model->FindMaterial("Red");
    ASSERT_TRUE(red);
    EXPECT_EQ(red->color, eng::Color(1, 0, 0, 1));
    // Gloss is the inverse of the file's roughness: 1 - 0.25.
    EXPECT_FLOAT_EQ(red->GetFloat("_Glossiness"), 0.75f);
    EXPECT_EQ(red->path(), "test.gltf#Red");
}

// Each case spoils the valid triangle in a single way, so a refusal can be put down to that
// change.
TEST(ModelTest, BadFilesAreRefusedWithAReason) {
    struct Case {
        const char* what;
        void (*spoil)(nlohmann::json&);
        const char* reason;
    };
    // Some numbers behind the cases: 400 positions of 12 bytes need 4800 bytes from a 36-byte
    // view. The float 1.0 read as 16-bit indices gives 0 and 16256, far past three vertices.
    // Naming node 0 as a child of node 1 closes the loop 0, 1, 0. A stride of 4 is less than the
    // 12 bytes of one position.
    const Case cases[] = {
        {"accessor past its buffer", [](nlohmann::json& d) { d["accessors"][0]["count"] = 400; }, "past"},
        {"index past the vertices",
         [](nlohmann::json& d) {
             // Point the index accessor at the position bytes: the float bits read as huge indices.
             d["accessors"][1]["bufferView"] = 0;
         },
         "past"},
        {"lines, not triangles", [](nlohmann::json& d) { d["meshes"][0]["primitives"][0]["mode"] = 1; },
         "triangle"},
        {"a node its own grandparent",
         [](nlohmann::json& d) { d["nodes"][1]["children"] = nlohmann::json::array({0}); }, "cycle"},
        {"missing material", [](nlohmann::json& d) { d["meshes"][0]["primitives"][0]["material"] = 5; }, ""},
        {"no positions",
         [](nlohmann::json& d) { d["meshes"][0]["primitives"][0]["attributes"].erase("POSITION"); }, ""},
        {"stride below the element", [](nlohmann::json& d) { d["bufferViews"][0]["byteStride"] = 4; }, ""},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so no damage carries over to the next.
        auto doc = Triangle();
        c.spoil(doc);
        std::string error;
        auto model = FromJson(doc, error);
        EXPECT_FALSE(model) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    std::string error;
    // Only a binary glTF header: it states a total length of 200 bytes, but the data ends after
    // 12.
    std::vector<uint8_t> junk = {'g', 'l', 'T', 'F', 2, 0, 0, 0, 200, 0, 0, 0};
    EXPECT_FALSE(eng::Model::FromBytes(junk, "junk.glb", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(eng::Model::Load("models/NoSuchCar.glb", error));
}

// The part name follows the '#'. A trailing slash and number picks the primitive, while a slash
// before other text stays in the name, so "A/B" is one part. The file must be a .glb or .gltf, and
// the part must not be empty.
TEST(ModelTest, PartPathsSplitIntoFilePartAndPrimitive) {
    struct Case {
        const char* path;
        bool ok;
        const char* file;
        const char* part;
        size_t primitive;
    };
    const Case cases[] = {
        {"models/Car0.glb#Body", true, "models/Car0.glb", "Body", 0},
        {"models/Car0.gltf#Body/2", true, "models/Car0.gltf", "Body", 2},
        {"models/Car0.glb#A/B", true, "models/Car0.glb", "A/B", 0},
        {"models/Car0.glb#", false, "", "", 0},
        {"meshes/car.obj", false, "", "", 0},
        {"materials/x.json#Paint", false, "", "", 0},
    };
    for (const auto& c : cases) {
        std::string file, part;
        // Starts at a value that no case expects, so a path without a number has to write the 0
        // itself.
        size_t primitive = 9;
        EXPECT_EQ(eng::SplitModelPartPath(c.path, file, part, primitive), c.ok) << c.path;
        // After a refusal the outputs are not checked; callers should not rely on them.
        if (!c.ok) continue;
        EXPECT_EQ(file, c.file);
        EXPECT_EQ(part, c.part);
        EXPECT_EQ(primitive, c.primitive);
    }
}

// Needs the core fixture for loading a scene and looking up its objects; the tests above work on
// models alone.
class ShippedModelTest : public CoreTest {};

TEST_F(ShippedModelTest, CarModelHasItsSwitchablePartsAndLoadsFromSceneData) {
    std::string error;
    auto model = eng::Model::Load("models/Car0.glb", error);
    ASSERT_TRUE(model) << error;
    // FindNode returns an index, negative when the name is absent. Renaming one of these nodes in
    // the car file fails here.
    for (const char* node : {"Model", "WheelMeshes", "FL", "RR", "Rim0", "Rim5", "Mirror0", "Mirror1",
                             "Spoiler0", "Spoiler1", "Neon", "HeadLights", "TailLights", "BoostFlame"})
        EXPECT_GE(model->FindNode(node), 0) << node;
    ASSERT_TRUE(model->FindMaterial("Paint"));
    for (const auto& prims : model->meshes)
        for (const auto& p : prims)
            EXPECT_EQ(p.mesh->Validate(), "") << p.mesh->name;
    // The front left wheel sits on our left (-X) and ahead (+Z).
    const auto& fl = model->nodes.at(static_cast<size_t>(model->FindNode("FL")));
    EXPECT_LT(fl.position.x, 0.0f);
    EXPECT_GT(fl.position.z, 0.0f);
    // The body's faces point outwards: its signed volume is positive.
    auto body = model->FindMesh("Body");
    ASSERT_TRUE(body);
    double volume = 0;
    // Adds up the signed volumes of the tetrahedra between the origin and each triangle, Dot(a,
    // Cross(b, c)) / 6. On a closed surface the parts outside the body cancel, and a body wound
    // inside out would come to a negative total.
    for (size_t i = 0; i + 2 < body->triangles.size(); i += 3) {
        const auto& a = body->vertices[body->triangles[i]];
        const auto& b = body->vertices[body->triangles[i + 1]];
        const auto& c = body->vertices[body->triangles[i + 2]];
        volume += eng::Vector3::Dot(a, eng::Vector3::Cross(b, c)) / 6.0;
    }
    EXPECT_GT(volume, 1.0);

    // Scene data names parts of the file; renderers naming the same material share it.
    Load("ModelScene", R"({"objects": [
        {"name": "A", "components": [{"type": "MeshRenderer", "mesh": "models/Car0.glb#Body",
                                      "material": "models/Car0.glb#Paint"}]},
        {"name": "B", "components": [{"type": "MeshRenderer", "mesh": "models/Car0.glb#Spoiler1",
                                      "material": "models/Car0.glb#Paint"}]}]})");
    auto a = Obj("A").GetComponent<eng::MeshRenderer>();
    auto b = Obj("B").GetComponent<eng::MeshRenderer>();
    ASSERT_TRUE(a && b);
    // Compares pointers, not contents: the scene must get the very mesh and material objects that
    // the direct Load above returned, rather than a second copy of the file.
    EXPECT_EQ(a->mesh, body);
    EXPECT_EQ(a->sharedMaterial(), b->sharedMaterial());
    EXPECT_EQ(a->sharedMaterial(), model->FindMaterial("Paint"));

    // Code builds the whole tree: named objects with a renderer per mesh node.
    auto copy = eng::Model::Instantiate(*model);
    ASSERT_TRUE(copy);
    // Rim3 lies several levels down, so this lookup depends on both the names and the parent links
    // of the built tree.
    auto rim = copy->transform().Find("Car0/WheelMeshes/FL/Wheel/Rim3");
    ASSERT_TRUE(rim);
    auto renderer = rim->gameObject().GetComponent<eng::MeshRenderer>();
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->mesh, model->FindMesh("Rim3"));
}

} // namespace
