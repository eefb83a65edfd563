// Render types in headless runs: no window, no GL; every component loads from scene data and keeps
// its values; camera choice by depth and enabling; mesh and material rules.
#include "core/CoreFixture.h"

#include "platform/core/TypeRegistry.h"
#include "platform/render/Bloom.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshPrograms.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/render/SunShafts.h"
#include "platform/render/Window.h"

using namespace eng;

namespace {

// The tests on this fixture load scenes or touch engine state. Those that only build a mesh or a
// material further down use plain TEST.
class RenderHeadlessTest : public testing_core::CoreTest {};

// Shared by the loading test and the camera test, which depend on its details: Cam's depth of 1
// against Cam2's 0, exactly two MeshRenderers, and a SunShafts that refers to object 3 before that
// object appears in the list.
const char* kScene = R"({"objects": [
  {"id": 1, "name": "Cam", "transform": {"position": [0, 2, -5]},
   "components": [{"type": "Camera", "fieldOfView": 45, "aspect": 1.5, "nearClipPlane": 0.5,
                   "farClipPlane": 300, "depth": 1, "clearFlags": "SolidColor", "backgroundColor": [0.1, 0.2, 0.3]},
                  {"type": "Bloom", "enabled": false, "threshold": 0.6, "intensity": 1.2, "iterations": 3},
                  {"type": "SunShafts", "sunTransform": {"ref": 3}, "sunShaftIntensity": 2}]},
  {"id": 2, "name": "Cam2", "components": [{"type": "Camera", "depth": 0}]},
  {"id": 3, "name": "Sun", "transform": {"rotation": [45, 0, 0]},
   "components": [{"type": "Light", "lightType": "Directional", "color": [1, 0.9, 0.8], "intensity": 1.3}]},
  {"name": "Lamp", "components": [{"type": "Light", "lightType": "Point", "range": 7}]},
  {"name": "Settings", "components": [{"type": "RenderSettings", "skyColor": [0.4, 0.6, 0.9], "fog": true,
                                       "fogStartDistance": 10, "fogEndDistance": 90}]},
  {"name": "Box", "components": [{"type": "MeshRenderer", "mesh": "box", "color": [1, 0, 0]}]},
  {"name": "Ground", "components": [{"type": "MeshRenderer", "mesh": "plane", "material": "materials/Ground.json"}]}
]})";

} // namespace

// Reads back values that differ from one component to the next, so a field that was skipped or
// mixed up while loading shows up.
TEST_F(RenderHeadlessTest, ComponentsLoadAndKeepTheirValuesWithNoWindowOrGL) {
    Load("R", kScene);
    // Runs two frames before checking, so the per-frame work of these components has also had to
    // cope without a window.
    Frames(2);
    EXPECT_EQ(Window::Current(), nullptr);
    EXPECT_EQ(Renderer::Current(), nullptr);
    EXPECT_EQ(runtime->subsystem<Renderer>(), nullptr);

    auto cam = Obj("Cam").GetComponent<Camera>();
    ASSERT_TRUE(cam);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 45);
    // An aspect given in the scene wins over the shape of the screen; the projection test below
    // covers a camera without one.
    EXPECT_FLOAT_EQ(cam->effectiveAspect(), 1.5f);
    EXPECT_FLOAT_EQ(cam->nearClipPlane, 0.5f);
    EXPECT_FLOAT_EQ(cam->farClipPlane, 300);
    EXPECT_EQ(cam->clearFlags, CameraClearFlags::SolidColor);
    auto bloom = Obj("Cam").GetComponent<Bloom>();
    // A component loaded as disabled is still found by GetComponent and keeps its values.
    EXPECT_FALSE(bloom->enabled());
    EXPECT_FLOAT_EQ(bloom->threshold, 0.6f);
    EXPECT_EQ(bloom->iterations, 3);
    auto shafts = Obj("Cam").GetComponent<SunShafts>();
    EXPECT_TRUE(shafts->enabled());
    // The Sun comes after the camera in the scene, so the reference can only be resolved once all
    // objects exist.
    EXPECT_EQ(shafts->sunTransform.get(), &Obj("Sun").transform());
    EXPECT_FLOAT_EQ(shafts->sunShaftIntensity, 2);

    auto sun = Obj("Sun").GetComponent<Light>();
    EXPECT_EQ(sun->type, LightType::Directional);
    EXPECT_FLOAT_EQ(sun->intensity, 1.3f);
    EXPECT_EQ(Obj("Lamp").GetComponent<Light>()->type, LightType::Point);
    EXPECT_FLOAT_EQ(Obj("Lamp").GetComponent<Light>()->range, 7);
    ASSERT_NE(RenderSettings::current(), nullptr);
    EXPECT_TRUE(RenderSettings::current()->fog);
    EXPECT_FLOAT_EQ(RenderSettings::current()->fogEndDistance, 90);

    auto box = Obj("Box").GetComponent<MeshRenderer>();
    EXPECT_EQ(box->mesh, Mesh::Builtin("box"));
    // The colour is given on the renderer in the scene, yet it is read from the material: the
    // renderer passes it on.
    EXPECT_EQ(box->sharedMaterial()->color, Color(1, 0, 0));
    auto ground = Obj("Ground").GetComponent<MeshRenderer>();
    EXPECT_EQ(ground->sharedMaterial()->path(), "materials/Ground.json");
    EXPECT_FLOAT_EQ(ground->sharedMaterial()->GetFloat("_Intensity"), 1.0f);
    // Box and Ground. A renderer still registered from an earlier scene would raise this count.
    EXPECT_EQ(MeshRenderer::allRenderers().size(), 2u);
}

// Camera::main() is asked again after each change, so its answer has to follow the enabled and
// active states at once, with no frame in between.
TEST_F(RenderHeadlessTest, HighestDepthEnabledCameraRendersAndCamerasSwitchByEnabling) {
    Load("R", kScene);
    auto cam = Obj("Cam").GetComponent<Camera>();
    auto cam2 = Obj("Cam2").GetComponent<Camera>();
    EXPECT_EQ(Camera::main(), cam.get());
    cam->SetEnabled(false);
    EXPECT_EQ(Camera::main(), cam2.get());
    // Switches off the whole object rather than the component. An enabled camera on an inactive
    // object does not count either, which leaves no camera at all.
    Obj("Cam2").SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    cam->SetEnabled(true);
    EXPECT_EQ(Camera::main(), cam.get());
    Destroy(Obj("Cam"));
    // A frame runs before the check, so it also holds if Destroy does its work at the end of a
    // frame. Cam2 is still inactive, hence null rather than Cam2.
    Frames(1);
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(RenderHeadlessTest, CameraProjectsPointsOnTheHeadlessScreen) {
    // A dpi of -1 stands for an unknown density, for which Screen answers with its fallback.
    Screen::SetHeadless(800, 600, -1);
    EXPECT_EQ(Screen::width(), 800);
    EXPECT_FLOAT_EQ(Screen::dpi(), Screen::kFallbackDpi);
    Load("R", R"({"objects": [{"name": "C", "transform": {"position": [0, 0, -10]},
                                "components": [{"type": "Camera"}]}]})");
    auto cam = Obj("C").GetComponent<Camera>();
    // The scene gives no aspect, so the camera takes that of the screen, 800 / 600.
    EXPECT_FLOAT_EQ(cam->effectiveAspect(), 800.0f / 600.0f);
    // The camera sits at z = -10 looking along +Z, so the origin is straight ahead: the middle of
    // the screen, with z holding the distance of 10.
    Vector3 centre = cam->WorldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(centre.x, 400, 1e-3);
    EXPECT_NEAR(centre.y, 300, 1e-3);
    EXPECT_NEAR(centre.z, 10, 1e-4);
    // +X is to the right, +Y up (screen y from the bottom); a point behind has negative z.
    EXPECT_GT(cam->WorldToScreenPoint({1, 0, 0}).x, 400);
    EXPECT_GT(cam->WorldToScreenPoint({0, 1, 0}).y, 300);
    // The point lies 10 behind the camera. Callers have to check the sign of z, as x and y alone
    // do not tell front from back.
    EXPECT_LT(cam->WorldToScreenPoint({0, 0, -20}).z, 0);
    // The way back: the middle of the screen gives a ray straight along +Z.
    Ray r = cam->ScreenPointToRay({400, 300});
    EXPECT_NEAR(r.direction.z, 1, 1e-5);
    // The screen size is static state that outlives this test, so the defaults are put back for
    // the tests that follow.
    Screen::SetHeadless(Screen::kDefaultWidth, Screen::kDefaultHeight);
    EXPECT_EQ(Screen::width(), 1280);
    EXPECT_EQ(Screen::height(), 720);
}

// Both renderers name the same file and start with one material object between them; asking for
// material() is what separates them.
TEST_F(RenderHeadlessTest, MaterialInstancesAreCopiedOnFirstUseAndSharedOnesShared) {
    Load("R", R"({"objects": [
      {"name": "A", "components": [{"type": "MeshRenderer", "mesh": "sphere", "material": "materials/Ground.json"}]},
      {"name": "B", "components": [{"type": "MeshRenderer", "mesh": "sphere", "material": "materials/Ground.json"}]}]})");
    auto a = Obj("A").GetComponent<MeshRenderer>();
    auto b = Obj("B").GetComponent<MeshRenderer>();
    EXPECT_EQ(a->sharedMaterial(), b->sharedMaterial());
    // The first material() call gives A a copy of its own, which sharedMaterial() returns from
    // then on. The next call works on that same copy, so the 3.0 set here is still there after the
    // offset is set.
    a->material().SetFloat("_Intensity", 3.0f);
    a->material().SetTextureOffset({0.5f, 0});
    EXPECT_NE(a->sharedMaterial(), b->sharedMaterial());
    EXPECT_FLOAT_EQ(a->sharedMaterial()->GetFloat("_Intensity"), 3.0f);
    EXPECT_FLOAT_EQ(b->sharedMaterial()->GetFloat("_Intensity"), 1.0f);
    // A float that the material does not have returns the caller's fallback.
    EXPECT_FLOAT_EQ(b->sharedMaterial()->GetFloat("_Missing", -1.0f), -1.0f);
    // The copy takes over the values that were not changed.
    EXPECT_EQ(a->sharedMaterial()->color, b->sharedMaterial()->color);
}

// Bad scene data throws, whereas Material::FromJson returns null and sets the error, and
// Mesh::Validate returns the reason as text, empty when the mesh is good.
TEST_F(RenderHeadlessTest, BadMeshAndMaterialDataIsRefusedWithAReason) {
    // Scene data naming a mesh that is neither built in nor a file.
    EXPECT_THROW(
        Load("R",
             R"({"objects": [{"name": "X", "components": [{"type": "MeshRenderer", "mesh": "teapot"}]}]})"),
        SceneDataError);
    std::string error;
    EXPECT_FALSE(Material::FromJson(R"({"color": "red"})", error));
    EXPECT_NE(error.find("color"), std::string::npos);
    EXPECT_FALSE(Material::FromJson(R"({"floats": {"_Intensity": "x"}})", error));
    EXPECT_FALSE(Material::FromJson("[1, 2", error));
    // 1e300 is a valid JSON number and fits a double, but a float ends near 3.4e38. It has to be
    // refused before it is narrowed to infinity.
    EXPECT_FALSE(Material::FromJson(R"({"color": [1, 1e300, 1]})", error));
    EXPECT_NE(error.find("out of range for a float"), std::string::npos) << error;
    // A string, a fraction, a negative number and one that is too large. Each message must name
    // the field, so that the author of the data can find it.
    for (const char* queue : {R"("late")", "2000.5", "-1", "9000"}) {
        EXPECT_FALSE(Material::FromJson(std::string(R"({"renderQueue": )") + queue + "}", error)) << queue;
        EXPECT_NE(error.find("renderQueue"), std::string::npos) << error;
    }
    auto ground = Material::FromJson(R"({"renderQueue": 2100})", error);
    ASSERT_TRUE(ground) << error;
    EXPECT_EQ(ground->renderQueue, 2100);

    Mesh m;
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    m.triangles = {0, 2, 1};
    EXPECT_EQ(m.Validate(), "");
    m.RecalculateNormals();
    EXPECT_NEAR(m.normals[0].y, 1.0f, 1e-6); // (0,2,1) faces up under our winding rule
    // Three vertices allow indices 0 to 2, so 3 is the first one past the end.
    m.triangles = {0, 1, 3};
    EXPECT_NE(m.Validate().find("past the vertices"), std::string::npos);
    // Two indices do not make a whole triangle.
    m.triangles = {0, 1};
    EXPECT_FALSE(m.Validate().empty());
    // The triangle is made valid again so that the uv list is the only thing left to refuse: one
    // entry for three vertices.
    m.triangles = {0, 1, 2};
    m.uv = {{0, 0}};
    EXPECT_FALSE(m.Validate().empty());
}

TEST(RenderMeshTest, BuiltinMeshesFaceOutwardAndAreClosed) {
    for (const char* name : {"box", "sphere", "cylinder", "plane", "quad"}) {
        SCOPED_TRACE(name);
        auto m = Mesh::Builtin(name);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->Validate(), "");
        EXPECT_GT(m->triangleCount(), 0u);
        // Every triangle's front (Cross(b - a, c - a)) points away from the centre / along the normal.
        for (size_t i = 0; i < m->triangles.size(); i += 3) {
            const Vector3& a = m->vertices[m->triangles[i]];
            const Vector3& b = m->vertices[m->triangles[i + 1]];
            const Vector3& c = m->vertices[m->triangles[i + 2]];
            Vector3 f = Vector3::Cross(b - a, c - a);
            Vector3 n = m->normals[m->triangles[i]] + m->normals[m->triangles[i + 1]] +
                        m->normals[m->triangles[i + 2]];
            // Both vectors stay unnormalised, as only the sign of the dot product matters. The
            // strict comparison also refuses a triangle without area, whose cross product is zero.
            ASSERT_GT(Vector3::Dot(f, n), 0) << "triangle " << i / 3;
        }
    }
    // An unknown name gives null here; it is the scene loader that turns it into an error.
    EXPECT_EQ(Mesh::Builtin("teapot"), nullptr);
    // The box has sides of 1, so its corners lie sqrt(3 * 0.5 * 0.5) from the centre.
    EXPECT_NEAR(Mesh::Builtin("box")->boundsRadius(), std::sqrt(0.75f), 1e-5);
}

namespace {
/// A strip of `quads` quads along +Z, 1 m each: 2 × quads triangles in order along its length.
std::shared_ptr<Mesh> Strip(int quads) {
    auto m = std::make_shared<Mesh>();
    // One row of two vertices more than there are quads, as neighbouring quads share a row: 10
    // quads have 22 vertices.
    for (int i = 0; i <= quads; ++i) {
        m->vertices.push_back({-1, 0, static_cast<float>(i)});
        m->vertices.push_back({1, 0, static_cast<float>(i)});
    }
    // Row q holds vertices 2q (left) and 2q + 1 (right), and the next row 2q + 2 and 2q + 3. Both
    // triangles are ordered to face up. Keeping them in order along the strip is what lets a run
    // of consecutive triangles be a short stretch of it.
    for (uint32_t q = 0; q < static_cast<uint32_t>(quads); ++q)
        m->triangles.insert(m->triangles.end(),
                            {2 * q, 2 * q + 2, 2 * q + 1, 2 * q + 1, 2 * q + 2, 2 * q + 3});
    m->MarkChanged();
    return m;
}
} // namespace

// A mesh of up to twice kChunkTriangles has no chunks. One quad more makes 2 * per + 2 triangles,
// which need three runs. The 20 runs for 5000 quads depend on the constant's value: 10000
// triangles take 20 full runs only if it lies between 500 and 526.
TEST_F(RenderHeadlessTest, LargeMeshesAreCutIntoRunsWhoseBoundsHoldTheirTriangles) {
    const uint32_t per = Mesh::kChunkTriangles;
    struct Case {
        int quads;
        size_t chunks;
    } cases[] = {{10, 0}, {static_cast<int>(per), 0}, {static_cast<int>(per) + 1, 3}, {5000, 20}};
    for (const Case& c : cases) {
        auto m = Strip(c.quads);
        ASSERT_EQ(m->chunks().size(), c.chunks) << c.quads << " quads";
        uint32_t next = 0;
        for (const Mesh::Chunk& ch : m->chunks()) {
            // Each run must start where the last one ended, so no triangle is skipped or drawn
            // twice.
            EXPECT_EQ(ch.firstIndex, next);
            next += ch.indexCount;
            for (uint32_t i = ch.firstIndex; i < ch.firstIndex + ch.indexCount; ++i)
                EXPECT_LE((m->vertices[m->triangles[i]] - ch.center).magnitude(), ch.radius + 1e-3f);
            // A run of per triangles is about per / 2 metres long, with a radius near per / 4, so
            // this limit leaves room. Bounds around the whole 5000 m strip would have a radius of
            // about 2500.
            EXPECT_LT(ch.radius, per); // one stretch, not the whole strip
        }
        // A mesh left whole has no runs to add up, so next is still 0 there.
        if (c.chunks) {
            EXPECT_EQ(next, m->triangles.size());
        }
    }
    // A bad index is left out of the bounds, never read.
    auto bad = Strip(2000);
    // The strip has 4002 vertices, so this index lies far outside them. With 4000 triangles the
    // mesh is still large enough to be cut.
    bad->triangles[5] = 999999;
    // Strip has already marked the mesh once; the edit above needs a mark of its own, so that the
    // runs are worked out from the bad index.
    bad->MarkChanged();
    EXPECT_FALSE(bad->chunks().empty());
}

// What a material's named floats ask of the renderer: gloss chooses the highlight program (a rough
// one does without), a lamp's "_Intensity" lights its emission up, and bad values stay in range.
TEST(RenderMaterialTest, GlossAndLampIntensityChooseTheShading) {
    // Features are compared as a whole, so an extra flag fails too. A gloss of 0.7 asks for the
    // highlight and 0.05 does not, while unlit wins even over 0.9. The last case feeds values
    // outside the range: an intensity of -3 leaves the boost at 1 instead of darkening the lamp,
    // and a gloss of 7 still counts as glossy.
    struct Case {
        const char* json;
        uint32_t features;
        float boost;
    } cases[] = {
        {R"({"color": [1, 0, 0, 1]})", 0, 1.0f},
        {R"({"floats": {"_Metallic": 0.6, "_Glossiness": 0.7}})", meshfx::kSpecular, 1.0f},
        {R"({"floats": {"_Glossiness": 0.05}})", 0, 1.0f},
        {R"({"unlit": true, "floats": {"_Glossiness": 0.9}})", meshfx::kUnlit, 1.0f},
        {R"({"emission": [0.35, 0, 0], "floats": {"_Intensity": 0.1}})", 0, 2.0f},
        {R"({"floats": {"_Intensity": -3, "_Glossiness": 7}})", meshfx::kSpecular, 1.0f},
    };
    for (const Case& c : cases) {
        std::string error;
        auto m = Material::FromJson(c.json, error);
        ASSERT_TRUE(m) << c.json << ": " << error;
        EXPECT_EQ(MeshPrograms::FeaturesOf(*m), c.features) << c.json;
        EXPECT_FLOAT_EQ(m->emissionBoost(), c.boost) << c.json;
        // This matters for the case with a gloss of 7, which has to be read back as no more than
        // 1.
        EXPECT_LE(m->glossiness(), 1.0f);
    }
    // The brake lights: set from code each frame, read at once.
    Material tail;
    tail.SetFloat("_Intensity", 0.1f);
    EXPECT_FLOAT_EQ(tail.emissionBoost(), 2.0f);
    // Going back to 0 must bring the boost down again, so a result worked out for the earlier 0.1
    // may not be reused.
    tail.SetFloat("_Intensity", 0.0f);
    EXPECT_FLOAT_EQ(tail.emissionBoost(), 1.0f);
}
