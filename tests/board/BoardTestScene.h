/*
 * Gives each test an engine that runs without real audio, a built board scene, and ways to set up
 * and read back the result. SetUp creates the engine and opens the trace, and Build makes the
 * objects, wires them into the controller and steps one frame. SetBoard then replaces the blocks
 * through the controller's own GenerateBlock, so a test starts from a known layout. Afterwards
 * Events reads what the trace recorded and CountPlays what the audio device was asked to play.
 * Build must come before SetBoard, PlacePiece and LiveBlocks, because controller and piece are
 * null until then.
 */
#pragma once
// A small play board for the controller's tests: n x n cell templates (x = column, z = row,
// one unit apart, under a "Board" parent), the fixed-block and pickup templates, the piece
// with its head, the panels, the sound effects, and a trace the test can read back.
#include "services/SaveGame.h"
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "board/Board.h"
#include "board/GameController.h"
#include "board/Hand.h"
#include "board/LevelUp.h"
#include "devices/headless/RecordingAudio.h"
#include "pieces/Block.h"
#include "pieces/BlueGem.h"
#include "pieces/ConstBlock.h"
#include "pieces/Gem.h"
#include "pieces/Item.h"
#include "pieces/LevelManager.h"
#include "pieces/MainCharacter.h"
#include "pieces/MainCharacterHead.h"
#include "platform/AudioSource.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Trace.h"
#include "scenes/PlaySceneData.h"
#include "screens/ContinueMenu.h"
#include "screens/GameOver.h"
#include "screens/Score.h"
#include "services/Admob.h"
#include "services/SFX.h"
#include "services/Tutorial.h"
#include "support/BoardCells.h"
#include "support/Recorder.h"

// The side length is the rounded square root of cells, so cells should be a square number: 25
// gives a 5 x 5 board. With continueMenu or hand off, the matching pointer in the fixture stays
// null.
struct BoardOptions {
    int cells = 25;
    bool continueMenu = true;
    bool hand = false;
};

class BoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        engine = std::make_unique<Engine>();
        engine->SetAudioDevice(&audio);
        std::string error;
        tracePath = engine->DataDir() / "trace.jsonl";
        // A failure here leaves SetUp before the trace is attached, and the test framework then
        // skips the test body.
        ASSERT_TRUE(trace.Open(tracePath, &error)) << error;
        engine->SetTrace(&trace);
    }

    void TearDown() override {
        // The engine lets go of the trace before it closes, so nothing done while the engine is
        // torn down can write to a closed trace.
        engine->SetTrace(nullptr);
        trace.Close();
        engine.reset();
    }

    // Builds the scene and runs the first frame, so every start step has run.
    void Build(BoardOptions options = {}) {
        Engine& e = *engine;
        GameObject& sfxObject = e.CreateObject("SFX");
        sfxObject.AddComponent<AudioSource>();
        SFX& sfx = sfxObject.AddComponent<SFX>();
        sfx.sfxMove = std::make_shared<AudioClip>("move");
        sfx.sfxPop = std::make_shared<AudioClip>("pop");
        sfx.sfxExplosion = std::make_shared<AudioClip>("explosion");

        GameObject& board = e.CreateObject("Board");
        // Rounding keeps a square root that lands just below a whole number from being cut to one
        // less, which would shift every later row.
        const int n = static_cast<int>(std::lround(std::sqrt(static_cast<double>(options.cells))));
        for (int i = 0; i < options.cells; ++i) {
            GameObject& cell = e.CreateObject("Cell " + std::to_string(i), &board);
            cell.SetTag("Block");
            // Cell 13 on a 5 x 5 board stands at x = 13 % 5 = 3 and z = 13 / 5 = 2.
            cell.transform().SetPosition(Vector3(static_cast<float>(i % n), 0.0f, static_cast<float>(i / n)));
            cell.AddComponent<BoxCollider>();
            // The position in templates equals the cell number, and SetBoard relies on that when
            // it picks a template by cell.
            templates.push_back(&cell.AddComponent<Block>());
        }
        GameObject& constObject = e.CreateObject("ConstBlock", &board);
        constObject.SetTag("Block");
        constTemplate = &constObject.AddComponent<ConstBlock>();

        GameObject& itemObject = e.CreateObject("Item");
        itemObject.SetTag("Item");
        itemObject.AddComponent<SphereCollider>();
        itemTemplate = &itemObject.AddComponent<Item>();
        // The pickup templates are switched off so that tests counting live items and gems find
        // just the copies made during play.
        itemObject.SetActive(false);
        GameObject& gemObject = e.CreateObject("Gem");
        gemObject.SetTag("Item");
        gemObject.transform().SetEulerAngles(Vector3(0.0f, 30.0f, 0.0f));
        gemTemplate = &gemObject.AddComponent<Gem>();
        gemObject.SetActive(false);
        GameObject& blueObject = e.CreateObject("BlueGem");
        blueObject.SetTag("Item");
        // The angle differs from the gem template's 30 degrees on purpose: GenerateItemTest can
        // then tell which template a blue gem took its rotation from.
        blueObject.transform().SetEulerAngles(Vector3(0.0f, 75.0f, 0.0f));
        blueTemplate = &blueObject.AddComponent<BlueGem>();
        blueObject.SetActive(false);

        GameObject& pieceObject = e.CreateObject("Piece");
        pieceObject.SetTag("Character");
        piece = &pieceObject.AddComponent<MainCharacter>();
        GameObject& headObject = e.CreateObject("Head", &pieceObject);
        piece->head = Ref<MainCharacterHead>(headObject.AddComponent<MainCharacterHead>());
        // The piece starts on the middle cell: 25 / 2 = 12, which is x = 2, z = 2.
        pieceObject.transform().SetPosition(Vector3(static_cast<float>((options.cells / 2) % n), 0.0f,
                                                    static_cast<float>((options.cells / 2) / n)));

        if (options.continueMenu) {
            GameObject& menuObject = e.CreateObject("ContinueMenu");
            continueMenu = &menuObject.AddComponent<ContinueMenu>();
        }
        if (options.hand) {
            GameObject& handObject = e.CreateObject("Hand");
            handObject.AddComponent<Image>();
            hand = &handObject.AddComponent<Hand>();
        }
        score = &e.CreateObject("Score").AddComponent<Score>();
        gameOver = &e.CreateObject("GameOver").AddComponent<GameOver>();

        GameObject& controllerObject = e.CreateObject("GameController");
        AudioSource& music = controllerObject.AddComponent<AudioSource>();
        music.clip = std::make_shared<AudioClip>("music", 60.0f, AudioClip::Kind::Music);
        controller = &controllerObject.AddComponent<GameController>();
        GameController& c = *controller;
        // All references are set before the frame at the end of Build, so the controller's start
        // step already finds them.
        c.mainCharacter = Ref<MainCharacter>(piece);
        if (hand) c.hand = Ref<Hand>(hand);
        // Connected to the screens as the play scene does it.
        PlaySceneData::ConnectScreens(c, continueMenu, *gameOver, *score);
        c.itemPrefabs = Ref<Item>(itemTemplate);
        c.gemPrefabs = Ref<Gem>(gemTemplate);
        c.bluegemPrefabs = Ref<Gem>(blueTemplate);
        c.constBlockPrefab = Ref<ConstBlock>(constTemplate);
        for (Block* t : templates) c.blockPrefabs.emplace_back(t);

        StepFrames(e, 1);
    }

    // Lays out a board written as the trace's board line (see BoardCells.h); earlier blocks
    // are removed first. A board without a piece leaves the piece where it is.
    void SetBoard(const std::string& cells) {
        std::string error;
        const std::optional<Board> parsed = Board::FromString(cells, &error);
        ASSERT_TRUE(parsed) << error;
        SetBoard(*parsed);
    }

    // A failed assertion leaves just this function, not the calling test. Build must have run,
    // since the controller's cell count is compared first.
    void SetBoard(const Board& board) {
        GameController& c = *controller;
        ASSERT_EQ(board.CellCount(), c.CellCount());
        for (Ref<Block>& b : c.blocks) {
            // Destroyed at once rather than at the end of a frame, so the old blocks are gone
            // before new ones are generated on the same cells. The reference is then cleared so
            // the cell reads as empty.
            if (Block* block = b.Get()) engine->DestroyImmediate(block->gameObject());
            b = nullptr;
        }
        for (int i = 0; i < c.CellCount(); ++i) {
            if (board.At(i) == Board::Cell::Block) c.GenerateBlock(i, templates[static_cast<std::size_t>(i)]);
            if (board.At(i) == Board::Cell::Fixed) c.GenerateBlock(i, constTemplate);
        }
        if (board.OnBoard(board.Piece())) PlacePiece(board.Piece());
    }

    // The live block on each cell that holds one.
    std::map<int, Block*> LiveBlocks() const {
        std::map<int, Block*> live;
        for (int i = 0; i < controller->CellCount(); ++i)
            if (controller->HasBlock(i)) live[i] = controller->blocks[static_cast<std::size_t>(i)].Get();
        return live;
    }

    // Sets the logical cell and the visible position together, since the controller's index and
    // the transform are separate values. It bypasses the move code, does no range check, and needs
    // positionOrigins to be filled.
    void PlacePiece(int cell) {
        piece->blockIndex = cell;
        piece->transform().SetPosition(controller->positionOrigins[static_cast<std::size_t>(cell)]);
    }

    // The trace lines written so far with that event name.
    std::vector<nlohmann::json> Events(const std::string& name) {
        // The file is read through a second stream, so lines still buffered in the trace would be
        // missed without this flush. The search covers the whole trace, including events from
        // Build and SetBoard.
        trace.Flush();
        std::vector<nlohmann::json> out;
        std::ifstream in(tracePath);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty()) continue;
            nlohmann::json j = nlohmann::json::parse(line);
            // The empty default lets a line without an event name be passed over instead of
            // throwing.
            if (j.value("ev", "") == name) out.push_back(std::move(j));
        }
        return out;
    }

    // Counts from the last audio.Clear(), so tests clear first to leave out sounds from the setup.
    int CountPlays(const std::string& clip) const {
        int count = 0;
        for (const std::string& name : audio.ClipNames())
            if (name == clip) ++count;
        return count;
    }

    // Steps until the routine-free condition holds, at most `frames` frames.
    template <class F>
    bool StepUntil(F done, int frames = 600) {
        // The condition is checked before each step and once more after the last, so a condition
        // already true costs no frame, and zero frames still gives one check.
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            StepFrames(*engine, 1);
        }
        return done();
    }

    // The audio device and trace are declared before the engine because members are destroyed in
    // reverse order: both outlive the engine that points to them.
    RecordingAudio audio;
    Trace trace;
    std::filesystem::path tracePath;
    std::unique_ptr<Engine> engine;

    // These pointers refer to objects owned by the engine and dangle once TearDown resets it.
    GameController* controller = nullptr;
    MainCharacter* piece = nullptr;
    std::vector<Block*> templates;
    ConstBlock* constTemplate = nullptr;
    Item* itemTemplate = nullptr;
    Gem* gemTemplate = nullptr;
    BlueGem* blueTemplate = nullptr;
    ContinueMenu* continueMenu = nullptr;
    Hand* hand = nullptr;
    Score* score = nullptr;
    ::GameOver* gameOver = nullptr;
};
