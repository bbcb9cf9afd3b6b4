#include "scenes/GameScenes.h"

#include <string>

#include "board/GameController.h"
#include "pieces/Block.h"
#include "pieces/BlueGem.h"
#include "pieces/ConstBlock.h"
#include "pieces/Gem.h"
#include "pieces/Item.h"
#include "pieces/MainCharacter.h"
#include "pieces/MainCharacterBody.h"
#include "pieces/MainCharacterHead.h"
#include "platform/AudioClip.h"
#include "platform/AudioSource.h"
#include "platform/Camera.h"
#include "pieces/CameraColor.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/Light.h"
#include "platform/Material.h"
#include "platform/MeshRenderer.h"
#include "platform/ParticleSystem.h"
#include "platform/Text.h"
#include "platform/UIRect.h"
#include "scenes/FaceTexture.h"
#include "scenes/MainMenuScene.h"
#include "scenes/PlaySceneData.h"
#include "services/Admob.h"
#include "services/SFX.h"

void RegisterGameScenes(Engine& engine) {
    engine.RegisterScene(std::string(MainMenuScene::kPath), MainMenuScene::Build);
    engine.RegisterScene(std::string(PlaySceneData::kPath), PlaySceneData::Build);
}

namespace GameScenes {
namespace {
constexpr float kBoardCentre = 0.5f * static_cast<float>(kRows - 1);
constexpr float kCameraSize = 7.4f;
constexpr float kTileTop = -0.47f;  // the top of a floor tile (-0.5 + half of 0.06)

std::shared_ptr<AudioClip> Clip(const char* name, float seconds) { return std::make_shared<AudioClip>(name, seconds); }

std::shared_ptr<Material> Plain(const char* name, Color color, Material::Surface surface) {
    auto m = std::make_shared<Material>(name, color);
    m->surface = surface;
    m->SetColor("_EmissionColor", Color::Black());
    return m;
}

// Pickups glow a little in their own colour, so they stand out from blocks of any level.
std::shared_ptr<Material> Glowing(const char* name, Color color, Material::Surface surface, float glow) {
    auto m = Plain(name, color, surface);
    m->SetColor("_EmissionColor", Color{color.r * glow, color.g * glow, color.b * glow, 1.0f});
    return m;
}

// The bursts and the glow every block template carries, switched off until it explodes.
void AddBlockEffects(Engine& engine, GameObject& block, Block& component, Color burst) {
    for (int i = 0; i < 2; ++i) {
        GameObject& fx = engine.CreateObject(i == 0 ? "Burst" : "Sparks", &block);
        auto& ps = fx.AddComponent<ParticleSystem>();
        ps.color = i == 0 ? burst : Color::White();
        ps.count = i == 0 ? 16 : 8;
        ps.speed = i == 0 ? 3.0f : 5.0f;
        ps.size = i == 0 ? 0.14f : 0.06f;
        fx.SetActive(false);
        component.particles.push_back(Ref<ParticleSystem>(&ps));
    }
    GameObject& glow = engine.CreateObject("Glow", &block);
    glow.transform().SetLocalPosition(Vector3(0.0f, 0.8f, 0.0f));
    auto& light = glow.AddComponent<Light>();
    light.type = Light::Type::Point;
    light.enabled = false;
    light.range = 2.5f;
    component.light = Ref<Light>(&light);
}

// Scenery only: a slab with one tile per cell in a soft checker, so that an empty board
// still reads as a board. Nothing in the game refers to it.
void AddFloor(Engine& engine) {
    using S = Material::Surface;
    GameObject& floor = engine.CreateObject("Floor");
    GameObject& slab = engine.CreateObject("Slab", &floor);
    slab.transform().SetPosition(Vector3(kBoardCentre, -0.66f, kBoardCentre));
    slab.transform().SetLocalScale(Vector3(static_cast<float>(kRows) + 0.3f, 0.3f, static_cast<float>(kRows) + 0.3f));
    slab.AddComponent<MeshRenderer>(MeshRenderer::Mesh::Cube, Plain("Floor Slab", Color{0.23f, 0.25f, 0.34f, 1.0f}, S::Plastic));
    const std::shared_ptr<Material> tiles[2] = {
        Plain("Floor Light", Color{0.50f, 0.53f, 0.64f, 1.0f}, S::Plastic),
        Plain("Floor Dark", Color{0.42f, 0.45f, 0.56f, 1.0f}, S::Plastic),
    };
    for (int i = 0; i < kRows * kRows; ++i) {
        GameObject& tile = engine.CreateObject("Tile", &floor);
        tile.transform().SetPosition(CellPosition(i) + Vector3(0.0f, -0.5f, 0.0f));
        tile.transform().SetLocalScale(Vector3(0.94f, 0.06f, 0.94f));
        tile.AddComponent<MeshRenderer>(MeshRenderer::Mesh::Cube, tiles[(i % kRows + i / kRows) % 2]);
    }
}

template <class T>
T& AddPickup(Engine& engine, const char* name, MeshRenderer::Mesh mesh, std::shared_ptr<Material> material,
             const char* sound, Color burst, float scale = 0.4f) {
    GameObject& o = engine.CreateObject(name);
    o.SetTag("Item");
    o.transform().SetLocalScale(Vector3(scale));
    auto& look = o.AddComponent<MeshRenderer>(mesh, std::move(material));
    look.shadowRadius = 0.28f;
    look.shadowGroundY = kTileTop;
    auto& collider = o.AddComponent<SphereCollider>();
    collider.isTrigger = true;
    collider.radius = 0.2f / scale;  // the same reach whatever size the pickup is drawn at
    // Made with the scene, not on the first collect: a sound made mid-game costs a frame.
    o.AddComponent<AudioSource>().clip = Clip(sound, 0.3f);
    o.GetComponent<AudioSource>()->clip->LoadAudioData(engine);
    T& pickup = o.AddComponent<T>();
    GameObject& fx = engine.CreateObject("Burst", &o);
    auto& ps = fx.AddComponent<ParticleSystem>();
    ps.color = burst;
    fx.SetActive(false);
    pickup.particle = Ref<ParticleSystem>(&ps);
    return pickup;
}
}  // namespace

GameObject& AddGemIcon(Engine& engine, Vector3 at) {
    GameObject& o = engine.CreateObject("GemIcon");
    o.transform().SetPosition(at);
    o.AddComponent<UIRect>(Vector2(48.0f, 48.0f), 20);
    Text& mark = o.AddComponent<Text>("\xE2\x97\x86", 40.0f);  // a diamond, in the blue gem's colour
    // A lighter shade of the gem's violet blue, to read on the darkest backgrounds.
    mark.color = Color{0.62f, 0.52f, 1.0f, 1.0f};
    return o;
}

Vector3 CellPosition(int cell) {
    return Vector3(static_cast<float>(cell % kRows), 0.0f, static_cast<float>(cell / kRows));
}

GameObject& AddCamera(Engine& engine) {
    GameObject& o = engine.CreateObject("Main Camera");
    o.SetTag("MainCamera");
    auto& camera = o.AddComponent<Camera>();
    camera.backgroundColor = Color{0.16f, 0.18f, 0.26f, 1.0f};
    // The board's diagonal is about 7 units across; this leaves a margin either side on the
    // portrait canvas and room above and below for the score and the buttons.
    camera.orthographicSize = kCameraSize;
    // The background drifts, and carries its colour from one scene into the next.
    o.AddComponent<CameraColor>();
    // Isometric: yaw 45 puts the next column up and to the right, the next row up and to
    // the left; pitch 30 looks down on the board from kCameraHeight.
    const Vector3 euler(30.0f, 45.0f, 0.0f);
    o.transform().SetEulerAngles(euler);
    const Vector3 forward = o.transform().rotation() * Vector3(0.0f, 0.0f, 1.0f);
    const float along = kCameraHeight / -forward.y;
    o.transform().SetPosition(Vector3(kBoardCentre, 0.0f, kBoardCentre) - forward * along);
    return o;
}

GameObject& AddSunLight(Engine& engine) {
    GameObject& o = engine.CreateObject("Directional Light");
    auto& light = o.AddComponent<Light>();
    light.type = Light::Type::Directional;
    light.color = Color{1.0f, 0.96f, 0.9f, 1.0f};
    light.intensity = 1.0f;
    // From over the viewer's left shoulder: tops brightest, the right-hand faces lit, the
    // left-hand faces in soft shade, so every cube shows three tones.
    o.transform().SetEulerAngles(Vector3(50.0f, 30.0f, 0.0f));
    return o;
}

void AddServices(Engine& engine, bool showBanner) {
    GameObject& sound = engine.CreateObject("SFX");
    sound.AddComponent<AudioSource>();
    auto& sfx = sound.AddComponent<SFX>();
    sfx.sfxMove = Clip("move", 0.15f);
    sfx.sfxScore = Clip("score", 0.3f);
    sfx.sfxPop = Clip("pop", 0.4f);
    sfx.sfxOne = Clip("one", 0.5f);
    sfx.sfxTwo = Clip("two", 0.5f);
    sfx.sfxThree = Clip("three", 0.5f);
    sfx.sfxGo = Clip("go", 0.6f);
    sfx.sfxGameOver = Clip("gameover", 1.2f);
    sfx.sfxExplosion = Clip("explosion", 0.8f);
    sfx.sfxAlert = Clip("alert", 0.2f);

    GameObject& ads = engine.CreateObject("Admob");
    ads.AddComponent<Admob>().isShowBanner = showBanner;
}

std::vector<std::shared_ptr<Material>> LevelMaterials() {
    using S = Material::Surface;
    // The Okabe-Ito colours: they stay apart for red-green and blue-yellow colour blindness,
    // ordered so that one level's colour is far from the next one's.
    return {
        Plain("Level Orange", Color{0.90f, 0.62f, 0.00f, 1.0f}, S::Plastic),
        Plain("Level Sky", Color{0.34f, 0.71f, 0.91f, 1.0f}, S::Plastic),
        Plain("Level Vermilion", Color{0.84f, 0.37f, 0.00f, 1.0f}, S::Plastic),
        Plain("Level Green", Color{0.00f, 0.62f, 0.45f, 1.0f}, S::Plastic),
        Plain("Level Purple", Color{0.80f, 0.47f, 0.65f, 1.0f}, S::Plastic),
        Plain("Level Yellow", Color{0.94f, 0.89f, 0.26f, 1.0f}, S::Plastic),
        Plain("Level Blue", Color{0.00f, 0.45f, 0.70f, 1.0f}, S::Plastic),
    };
}

BoardObjects AddBoard(Engine& engine) {
    BoardObjects board;
    GameObject& root = engine.CreateObject("GameController");
    auto& music = root.AddComponent<AudioSource>();
    music.clip = std::make_shared<AudioClip>("music", 90.0f, AudioClip::Kind::Music);
    music.loop = true;
    music.volume = 0.6f;
    music.playOnAwake = true;
    GameController& controller = root.AddComponent<GameController>();
    board.controller = &controller;

    AddFloor(engine);

    // The cell templates, under one parent so the board moves as one.
    GameObject& cells = engine.CreateObject("Board");
    const auto mats = LevelMaterials();
    for (int i = 0; i < kRows * kRows; ++i) {
        GameObject& o = engine.CreateObject("Block " + std::to_string(i), &cells);
        o.SetTag("Block");
        o.transform().SetPosition(CellPosition(i));
        o.transform().SetLocalScale(Vector3(0.9f));
        o.AddComponent<MeshRenderer>(MeshRenderer::Mesh::Cube, mats.front());
        o.AddComponent<BoxCollider>().size = Vector3(0.9f);
        Block& block = o.AddComponent<Block>();
        block.mats.assign(mats.begin(), mats.end());
        block.maxScale = 0.9f;
        AddBlockEffects(engine, o, block, Color{1.0f, 0.85f, 0.5f, 1.0f});
        controller.blockPrefabs.push_back(Ref<Block>(&block));
    }

    {
        auto stone = Plain("Fixed Stone", Color{0.42f, 0.42f, 0.46f, 1.0f}, Material::Surface::Stone);
        GameObject& o = engine.CreateObject("ConstBlock");
        o.SetTag("Block");
        o.transform().SetLocalScale(Vector3(0.9f));
        o.AddComponent<MeshRenderer>(MeshRenderer::Mesh::Cube, stone);
        o.AddComponent<BoxCollider>().size = Vector3(0.9f);
        ConstBlock& block = o.AddComponent<ConstBlock>();
        block.mats = {stone};
        block.maxScale = ConstBlock::kHeight;
        block.isDynamic = false;
        AddBlockEffects(engine, o, block, Color{0.7f, 0.7f, 0.75f, 1.0f});
        controller.constBlockPrefab = Ref<ConstBlock>(&block);
    }

    {
        using S = Material::Surface;
        Item& item = AddPickup<Item>(engine, "Item", MeshRenderer::Mesh::Sphere,
                                     Glowing("Item Gold", Color{1.0f, 0.84f, 0.2f, 1.0f}, S::Gem, 0.3f), "item",
                                     Color{1.0f, 0.9f, 0.4f, 1.0f}, 0.45f);
        item.distance = 0.1f;
        item.speed = 1.0f;
        controller.itemPrefabs = Ref<Item>(&item);
        item.gameObject().SetActive(false);

        Gem& gem = AddPickup<Gem>(engine, "Gem", MeshRenderer::Mesh::Diamond,
                                  Glowing("Gem Ruby", Color{0.9f, 0.15f, 0.3f, 1.0f}, S::Gem, 0.35f), "gem",
                                  Color{1.0f, 0.4f, 0.5f, 1.0f}, 0.7f);
        controller.gemPrefabs = Ref<Gem>(&gem);
        gem.gameObject().SetActive(false);

        BlueGem& blue = AddPickup<BlueGem>(engine, "BlueGem", MeshRenderer::Mesh::Diamond,
                                           Glowing("Gem Sapphire", kBlueGemColor, S::Gem, 0.35f), "bluegem",
                                           Color{0.5f, 0.7f, 1.0f, 1.0f}, 0.7f);
        GameObject& sphere = engine.CreateObject("Sphere", &blue.gameObject());
        sphere.transform().SetLocalPosition(Vector3(0.0f, 0.9f, 0.0f));
        sphere.transform().SetLocalScale(Vector3(0.5f));
        sphere.AddComponent<MeshRenderer>(MeshRenderer::Mesh::Sphere,
                                          Glowing("Gem Glow", kBlueGemGlow, S::Gem, 0.5f));
        blue.sphere = Ref<GameObject>(&sphere);
        controller.bluegemPrefabs = Ref<Gem>(static_cast<Gem*>(&blue));
        blue.gameObject().SetActive(false);
    }

    {
        // The piece: its root stands on the middle cell at height 0 with unit scale, as the
        // body and head poses expect.
        GameObject& o = engine.CreateObject("Character");
        o.SetTag("Character");
        o.transform().SetPosition(CellPosition(kRows * kRows / 2));
        auto& collider = o.AddComponent<BoxCollider>();
        collider.size = Vector3(0.8f);
        MainCharacter& piece = o.AddComponent<MainCharacter>();

        GameObject& bodyObject = engine.CreateObject("Body", &o);
        bodyObject.transform().SetLocalScale(Vector3(0.7f, 0.7f, 0.7f));
        auto& bodyLook = bodyObject.AddComponent<MeshRenderer>(
            MeshRenderer::Mesh::Cube, Plain("Body", Color{0.98f, 0.98f, 0.96f, 1.0f}, Material::Surface::Skin));
        bodyLook.shadowRadius = 0.5f;
        bodyLook.shadowGroundY = kTileTop;
        MainCharacterBody& body = bodyObject.AddComponent<MainCharacterBody>();

        GameObject& headObject = engine.CreateObject("Head", &o);
        headObject.transform().SetLocalPosition(Vector3(0.0f, 0.6f, 0.0f));
        headObject.transform().SetLocalScale(Vector3(0.5f));
        auto face = Plain("Face", Color{1.0f, 0.86f, 0.7f, 1.0f}, Material::Surface::Skin);
        face->texture = FaceTexture();
        headObject.AddComponent<MeshRenderer>(MeshRenderer::Mesh::Cube, face);
        MainCharacterHead& head = headObject.AddComponent<MainCharacterHead>();
        piece.head = Ref<MainCharacterHead>(&head);

        controller.mainCharacter = Ref<MainCharacter>(&piece);
        board.piece = &piece;
        board.body = &body;
        board.head = &head;
    }
    return board;
}
}  // namespace GameScenes
