/*
 * Checks the data that a renderer would read: material colours, which material a mesh draws with,
 * which camera is the main one, and when a particle burst started. Nothing is drawn; the tests
 * read the state of components held by an Engine. Renderers share one material until material() is
 * called, which gives that renderer a private copy. Particle tests must step the engine, because
 * playback begins in a frame and not when an object is switched on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Material.h"
#include "platform/MeshRenderer.h"
#include "platform/ParticleSystem.h"

namespace {

constexpr Color kRed{1.0f, 0.0f, 0.0f, 1.0f};
constexpr Color kBlue{0.0f, 0.0f, 1.0f, 1.0f};
constexpr Color kGlow{0.2f, 0.9f, 0.3f, 1.0f};

TEST(MaterialTest, NamedColoursKeepTheirOwnValues) {
    Material m("Block");
    EXPECT_FALSE(m.HasColor("_EmissionColor"));
    EXPECT_EQ(m.GetColor("_EmissionColor", kBlue), kBlue);  // unset: the fallback

    m.SetColor("_EmissionColor", kGlow);
    m.SetColor("_RimColor", kRed);
    m.SetColor("_EmissionColor", kBlue);  // overwrites, does not add a second entry
    EXPECT_TRUE(m.HasColor("_EmissionColor"));
    EXPECT_EQ(m.GetColor("_EmissionColor"), kBlue);
    EXPECT_EQ(m.GetColor("_RimColor"), kRed);
    // Three SetColor calls on two names leave two entries.
    EXPECT_EQ(m.Colors().size(), 2u);
    EXPECT_EQ(m.color, Color::White());  // named colours leave the base colour alone
}

// The name "_Color" and the public color member are one value, readable and writable from both
// sides. It is kept out of the list of named colours, which stays empty.
TEST(MaterialTest, BaseColourIsTheColorProperty) {
    Material m;
    m.SetColor("_Color", kRed);
    EXPECT_EQ(m.color, kRed);
    m.color = kBlue;
    EXPECT_EQ(m.GetColor("_Color"), kBlue);
    EXPECT_TRUE(m.Colors().empty());
}

class MeshRendererMaterialTest : public ::testing::Test {
protected:
    // The member initialisers run before this body, so the shared material already exists when
    // both renderers are given it.
    MeshRendererMaterialTest() {
        shared->SetColor("_EmissionColor", kGlow);
        a = &engine.CreateObject("a").AddComponent<MeshRenderer>(MeshRenderer::Mesh::Cube, shared);
        b = &engine.CreateObject("b").AddComponent<MeshRenderer>(MeshRenderer::Mesh::Cube, shared);
    }
    Engine engine;
    std::shared_ptr<Material> shared = std::make_shared<Material>("Block", Color::White());
    // Plain pointers to components that live in the engine; they are usable only while it exists.
    MeshRenderer* a = nullptr;
    MeshRenderer* b = nullptr;
};

TEST_F(MeshRendererMaterialTest, InstanceChangesOnlyItsRenderer) {
    EXPECT_EQ(a->DrawMaterial(), shared.get());
    // The first call makes the copy, and from then on DrawMaterial returns that copy instead of
    // the shared material. Merely calling it therefore cuts the renderer off from later changes to
    // the shared one.
    Material& own = a->material();
    EXPECT_NE(&own, shared.get());
    EXPECT_EQ(own.GetColor("_EmissionColor"), kGlow);  // starts as a copy of the shared one
    own.color = kRed;
    own.SetColor("_EmissionColor", kBlue);

    EXPECT_EQ(&a->material(), &own);  // the same instance on every later call
    EXPECT_EQ(a->DrawMaterial(), &own);
    EXPECT_EQ(b->DrawMaterial(), shared.get());
    EXPECT_EQ(shared->color, Color::White());
    EXPECT_EQ(shared->GetColor("_EmissionColor"), kGlow);
}

TEST_F(MeshRendererMaterialTest, SharedChangesReachRenderersWithoutInstance) {
    // The instance is taken before the shared colour changes, so a stays red while b, which has
    // none, turns blue.
    a->material().color = kRed;
    shared->color = kBlue;
    EXPECT_EQ(b->DrawMaterial()->color, kBlue);
    EXPECT_EQ(a->DrawMaterial()->color, kRed);
}

TEST_F(MeshRendererMaterialTest, CopyStartsFromTheSharedMaterial) {
    // Gives the original an instance, to show that Instantiate carries over the mesh and the
    // shared material but not this private copy.
    a->material().color = kRed;
    a->mesh = MeshRenderer::Mesh::Diamond;
    GameObject& copy = engine.Instantiate(a->gameObject());
    auto* c = copy.GetComponent<MeshRenderer>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->mesh, MeshRenderer::Mesh::Diamond);
    EXPECT_EQ(c->sharedMaterial, shared);
    EXPECT_FALSE(c->HasInstance());
    EXPECT_EQ(c->DrawMaterial(), shared.get());
    // Its own instance is its own, not the original's.
    c->material().color = kBlue;
    EXPECT_EQ(a->DrawMaterial()->color, kRed);
    EXPECT_NE(&c->material(), &a->material());
}

// A private copy belongs to the shared material it was made from. Once another is put in place, by
// the setter or by plain assignment, the copy is dropped with its changes, and the next material()
// call copies the new one.
TEST_F(MeshRendererMaterialTest, ReplacingTheSharedMaterialDropsTheInstance) {
    auto other = std::make_shared<Material>("Gem", kBlue);
    struct Case {
        const char* how;
        void (*replace)(MeshRenderer&, std::shared_ptr<Material>);
    };
    const std::vector<Case> cases{
        {"SetSharedMaterial", [](MeshRenderer& r, std::shared_ptr<Material> m) { r.SetSharedMaterial(m); }},
        {"assignment", [](MeshRenderer& r, std::shared_ptr<Material> m) { r.sharedMaterial = m; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Undoes the previous round, which left the other material in place; without this the
        // second case would replace a material with itself and prove nothing.
        a->SetSharedMaterial(shared);
        a->material().color = kRed;
        c.replace(*a, other);
        EXPECT_FALSE(a->HasInstance());
        EXPECT_EQ(a->DrawMaterial(), other.get());
        Material& fresh = a->material();
        EXPECT_EQ(fresh.color, kBlue);  // copied from the new shared material
        EXPECT_NE(&fresh, other.get());
    }
}

// A renderer may have no material at all, and then there is nothing to draw with. material() still
// creates an instance, and the absent shared material must not count as a replacement that
// discards it on the next call.
TEST_F(MeshRendererMaterialTest, NoSharedMaterial) {
    MeshRenderer& bare = engine.CreateObject("bare").AddComponent<MeshRenderer>();
    EXPECT_EQ(bare.DrawMaterial(), nullptr);
    Material& own = bare.material();
    own.color = kRed;
    EXPECT_EQ(bare.DrawMaterial(), &own);
    EXPECT_EQ(&bare.material(), &own);
}

// ---- Camera::main ----------------------------------------------------------------------------

struct CameraSetup {
    const char* name;
    std::vector<bool> active;  // one camera per entry, in creation order
    std::vector<bool> tagged;  // tagged "MainCamera"
    int expected;              // index of the main camera, -1 for none
};

class CameraMainTest : public ::testing::TestWithParam<CameraSetup> {};

TEST_P(CameraMainTest, Choice) {
    const CameraSetup& setup = GetParam();
    Engine engine;
    std::vector<Camera*> cameras;
    for (std::size_t i = 0; i < setup.active.size(); ++i) {
        GameObject& o = engine.CreateObject("camera" + std::to_string(i));
        if (setup.tagged[i]) o.SetTag("MainCamera");
        cameras.push_back(&o.AddComponent<Camera>());
        o.SetActive(setup.active[i]);
    }
    // The negative index is turned into a null pointer before the cast to an unsigned type, where
    // -1 would become a huge index.
    Camera* expected = setup.expected < 0 ? nullptr : cameras[static_cast<std::size_t>(setup.expected)];
    EXPECT_EQ(Camera::main(engine), expected);
}

// Inactive cameras are passed over first, tagged or not. Among the rest a tagged one wins even if
// created later, and otherwise the earliest created is taken. In the last row the only tagged
// camera is off, so the untagged camera 0 is chosen.
INSTANTIATE_TEST_SUITE_P(Table, CameraMainTest,
                         ::testing::Values(CameraSetup{"none", {}, {}, -1},
                                           CameraSetup{"onlyInactive", {false}, {true}, -1},
                                           CameraSetup{"firstActiveUntagged", {false, true, true}, {false, false, false}, 1},
                                           CameraSetup{"taggedBeatsEarlier", {true, true}, {false, true}, 1},
                                           CameraSetup{"firstOfTwoTagged", {true, true, true}, {false, true, true}, 1},
                                           CameraSetup{"inactiveTaggedSkipped", {true, false}, {false, true}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CameraMainTest, InactiveParentHidesCamera) {
    Engine engine;
    GameObject& rig = engine.CreateObject("rig");
    GameObject& tagged = engine.CreateObject("main", &rig);
    tagged.SetTag("MainCamera");
    Camera& inRig = tagged.AddComponent<Camera>();
    Camera& spare = engine.CreateObject("spare").AddComponent<Camera>();
    EXPECT_EQ(Camera::main(engine), &inRig);
    // The tagged camera's own switch stays on; the parent alone takes it out of the choice,
    // leaving the untagged spare.
    rig.SetActive(false);
    EXPECT_EQ(Camera::main(engine), &spare);
}

// ---- ParticleSystem ----------------------------------------------------------------------------

class ParticleSystemTest : public ::testing::Test {
protected:
    // Runs whole frames of a sixtieth of a second with no pointer input, opening the input frame
    // before each one.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            engine.input().BeginFrame();
            engine.Frame(1.0 / 60.0);
        }
    }
    Engine engine;
};

TEST_F(ParticleSystemTest, PlaysFromSwitchOnAndRestartsAfterSwitchOff) {
    GameObject& burst = engine.CreateObject("burst");
    // Switched off before the component is added, so no frame can start the burst early.
    burst.SetActive(false);
    ParticleSystem& ps = burst.AddComponent<ParticleSystem>();
    Step(3);
    EXPECT_FALSE(ps.IsPlaying());

    burst.SetActive(true);
    Step();
    ASSERT_TRUE(ps.IsPlaying());
    const double firstStart = ps.PlayStartTime();
    // The start is stamped with the time of the frame that began the playback, so an age computed
    // in that frame is zero.
    EXPECT_DOUBLE_EQ(firstStart, engine.time().timePrecise());
    const std::uint32_t firstSeed = ps.Seed();

    Step(5);  // keeps playing the same burst
    EXPECT_TRUE(ps.IsPlaying());
    EXPECT_DOUBLE_EQ(ps.PlayStartTime(), firstStart);
    EXPECT_EQ(ps.Seed(), firstSeed);

    burst.SetActive(false);
    // Stopping needs no frame: the burst counts as ended as soon as its object is off.
    EXPECT_FALSE(ps.IsPlaying());
    Step(2);
    EXPECT_FALSE(ps.IsPlaying());

    burst.SetActive(true);
    Step();
    EXPECT_TRUE(ps.IsPlaying());
    EXPECT_DOUBLE_EQ(ps.PlayStartTime(), engine.time().timePrecise());
    EXPECT_GT(ps.PlayStartTime(), firstStart);
    // A restart draws a new seed along with the new start time, whereas the five frames of
    // continued play above changed neither.
    EXPECT_NE(ps.Seed(), firstSeed);
}

TEST_F(ParticleSystemTest, ParentSwitchRestartsToo) {
    GameObject& block = engine.CreateObject("block");
    ParticleSystem& ps = engine.CreateObject("sparks", &block).AddComponent<ParticleSystem>();
    Step(2);
    const double firstStart = ps.PlayStartTime();
    // The sparks object is never switched itself; losing and regaining its active parent has to
    // count as a restart just the same.
    block.SetActive(false);
    Step();
    block.SetActive(true);
    Step();
    EXPECT_GT(ps.PlayStartTime(), firstStart);
}

TEST_F(ParticleSystemTest, CopiesPlayOnTheirOwnAndLeaveTheGameRandomAlone) {
    GameObject& templ = engine.CreateObject("sparks");
    ParticleSystem& original = templ.AddComponent<ParticleSystem>();
    original.count = 40;
    original.color = kRed;
    Step(2);
    // Taken after the original has started, so the comparison at the end covers the copying and
    // the start of the copy.
    const std::uint64_t drawsBefore = engine.random().Draws();

    ParticleSystem& copy = engine.Instantiate(original, Vector3{1.0f, 0.0f, 2.0f}, glm::quat{1, 0, 0, 0});
    EXPECT_FALSE(copy.IsPlaying());  // not updated yet: its playback has not begun
    EXPECT_EQ(copy.count, 40);
    EXPECT_EQ(copy.color, kRed);
    Step();
    EXPECT_TRUE(copy.IsPlaying());
    EXPECT_DOUBLE_EQ(copy.PlayStartTime(), engine.time().timePrecise());
    EXPECT_LT(original.PlayStartTime(), copy.PlayStartTime());
    EXPECT_NE(copy.Seed(), original.Seed());
    // Seeds must not come from the game's random generator. If they did, one more burst would
    // shift every later draw and change the outcome of a seeded game.
    EXPECT_EQ(engine.random().Draws(), drawsBefore);
}

}  // namespace
