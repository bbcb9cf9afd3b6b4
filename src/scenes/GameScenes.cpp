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
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/Light.h"
#include "platform/Material.h"
#include "platform/MeshRenderer.h"
#include "platform/ParticleSystem.h"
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

std::shared_ptr<AudioClip> Clip(const char* name, float seconds) { return std::make_shared<AudioClip>(name, seconds); }

std::shared_ptr<Material> Plain(const char* name, Color color, Material::Surface surface) {
    auto m = std::make_shared<Material>(name, color);
    m->surface = surface;
    m->SetColor("_EmissionColor", Color::Black());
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

template <class T>
T& AddPickup(Engine& engine, const char* name, MeshRenderer::Mesh mesh, std::shared_ptr<Material> material,
             const char* sound, Color burst) {
    GameObject& o = engine.CreateObject(name);
    o.SetTag("Item");
    o.transform().SetLocalScale(Vector3(0.4f));
    o.AddComponent<MeshRenderer>(mesh, std::move(material));
    auto& collider = o.AddComponent<SphereCollider>();
    collider.isTrigger = true;
    collider.radius = 0.5f;
    o.AddComponent<AudioSource>().clip = Clip(sound, 0.3f);
    T& pickup = o.AddComponent<T>();
    GameObject& fx = engine.CreateObject("Burst", &o);
    auto& ps = fx.AddComponent<ParticleSystem>();
    ps.color = burst;
    fx.SetActive(false);
    pickup.particle = Ref<ParticleSystem>(&ps);
    return pickup;
}
}  // namespace

Vector3 CellPosition(int cell) {
    return Vector3(static_cast<float>(cell % kRows), 0.0f, static_cast<float>(cell / kRows));
}

GameObject& AddCamera(Engine& engine) {
    GameObject& o = engine.CreateObject("Main Camera");
    o.SetTag("MainCamera");
    auto& camera = o.AddComponent<Camera>();
    camera.backgroundColor = Color{0.16f, 0.18f, 0.26f, 1.0f};
    camera.orthographicSize = 4.6f;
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
    o.transform().SetEulerAngles(Vector3(50.0f, -30.0f, 0.0f));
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
    return {
        Plain("Level Coral", Color{0.95f, 0.45f, 0.40f, 1.0f}, S::Plastic),
        Plain("Level Amber", Color{0.97f, 0.72f, 0.28f, 1.0f}, S::Plastic),
        Plain("Level Lime", Color{0.55f, 0.82f, 0.35f, 1.0f}, S::Plastic),
        Plain("Level Teal", Color{0.25f, 0.75f, 0.72f, 1.0f}, S::Plastic),
        Plain("Level Azure", Color{0.32f, 0.52f, 0.92f, 1.0f}, S::Plastic),
        Plain("Level Violet", Color{0.66f, 0.42f, 0.88f, 1.0f}, S::Plastic),
    };
}

Board AddBoard(Engine& engine) {
    Board board;
    GameObject& root = engine.CreateObject("GameController");
    auto& music = root.AddComponent<AudioSource>();
    music.clip = std::make_shared<AudioClip>("music", 90.0f, AudioClip::Kind::Music);
    music.loop = true;
    music.volume = 0.6f;
    music.playOnAwake = true;
    GameController& controller = root.AddComponent<GameController>();
    board.controller = &controller;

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
        block.mats = mats;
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
                                     Plain("Item Gold", Color{1.0f, 0.84f, 0.2f, 1.0f}, S::Plastic), "item",
                                     Color{1.0f, 0.9f, 0.4f, 1.0f});
        item.distance = 0.1f;
        item.speed = 1.0f;
        controller.itemPrefabs = Ref<Item>(&item);
        item.gameObject().SetActive(false);

        Gem& gem = AddPickup<Gem>(engine, "Gem", MeshRenderer::Mesh::Diamond,
                                  Plain("Gem Ruby", Color{0.9f, 0.15f, 0.3f, 1.0f}, S::Gem), "gem",
                                  Color{1.0f, 0.4f, 0.5f, 1.0f});
        controller.gemPrefabs = Ref<Gem>(&gem);
        gem.gameObject().SetActive(false);

        BlueGem& blue = AddPickup<BlueGem>(engine, "BlueGem", MeshRenderer::Mesh::Diamond,
                                           Plain("Gem Sapphire", Color{0.2f, 0.4f, 1.0f, 1.0f}, S::Gem), "bluegem",
                                           Color{0.5f, 0.7f, 1.0f, 1.0f});
        GameObject& sphere = engine.CreateObject("Sphere", &blue.gameObject());
        sphere.transform().SetLocalPosition(Vector3(0.0f, 0.9f, 0.0f));
        sphere.transform().SetLocalScale(Vector3(0.5f));
        sphere.AddComponent<MeshRenderer>(MeshRenderer::Mesh::Sphere,
                                          Plain("Gem Glow", Color{0.6f, 0.8f, 1.0f, 1.0f}, S::Gem));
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
        bodyObject.AddComponent<MeshRenderer>(MeshRenderer::Mesh::Cube,
                                              Plain("Body", Color{0.98f, 0.98f, 0.96f, 1.0f}, Material::Surface::Skin));
        MainCharacterBody& body = bodyObject.AddComponent<MainCharacterBody>();

        GameObject& headObject = engine.CreateObject("Head", &o);
        headObject.transform().SetLocalPosition(Vector3(0.0f, 0.6f, 0.0f));
        headObject.transform().SetLocalScale(Vector3(0.5f));
        auto face = Plain("Face", Color{1.0f, 0.86f, 0.7f, 1.0f}, Material::Surface::Skin);
        face->texture = "face";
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
