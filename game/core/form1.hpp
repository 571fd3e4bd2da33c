// Form1: the game window. It owns GameState and the controls, and every procedure of
// the game is one of its members, defined in the folder of its subsystem.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/core/captions.hpp"
#include "game/core/gamestate.hpp"
#include "game/core/random.hpp"
#include "game/core/ranked.hpp"
#include "game/render/controls.hpp"
#include "game/render/display.hpp"
#include "game/render/sheet.hpp"

namespace orbiline {

// One drawing call as the replay trace reports it.
struct DrawCall {
    enum Kind : uint8_t { Cls, Pset, Sprite, Gauge };
    Kind kind;
    Spr sprite;   // Sprite, Gauge
    int x, y, w;  // w: the fill width asked for (Gauge only, may be negative); 0 otherwise
};

// One HITHIT call: the projectile point and type it was given.
struct HitCall {
    double AX;
    int32_t AY;
    int32_t shottype;
};

// Told about frame boundaries; the replay tool uses it to write its trace.
class FrameObserver {
public:
    virtual ~FrameObserver() = default;
    // After a frame's procedures, before its pump.
    virtual void OnFrame(bool bossPhase) = 0;
    // After the hand-over's pause, before the first boss frame.
    virtual void OnHandover() = 0;
};

class Form1 : public EventHandler {
public:
    // `seed` starts the random source (a headless run is reproducible from it).
    explicit Form1(Display& display, uint64_t seed = 0);
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    Display& display;
    Random random;
    GameState gs{};
    // The words of the menu, the chain, the bonus and the end messages; set before start-up.
    Language language = Language::Japanese;
    const Captions& Words() const { return CaptionsFor(language); }

    // Makes this a ranked game; before start-up. Every draw follows from the ticket's seed,
    // the frame number and the keys, and the title menu stays on the ticket's mode.
    void PlayRanked(const RankedTicket& ticket);
    const std::optional<RankedTicket>& Ranked() const { return ranked_; }
    // The frame being played, numbered from 1 across both loops; 0 before play.
    int64_t frameNumber = 0;

    // ---- the window and its controls -------------------------------------------
    Window win;
    Control Picture1{ControlKind::PictureBox, "Picture1"};  // sprite sheet holder
    Control Picture2{ControlKind::PictureBox, "Picture2"};  // playfield
    Control Picture3{ControlKind::PictureBox, "Picture3"};  // title cover
    Control Picture4{ControlKind::PictureBox, "Picture4"};  // title image
    Control Frame1{ControlKind::Frame, "Frame1"};
    Control Frame2{ControlKind::Frame, "Frame2"};
    Control Frame3{ControlKind::Frame, "Frame3"};
    Control Label1{ControlKind::Label, "Label1"};
    Control Label2{ControlKind::Label, "Label2"};
    Control Label3{ControlKind::Label, "Label3"};
    Control Label4{ControlKind::Label, "Label4"};
    Control Label5{ControlKind::Label, "Label5"};
    Control Label6{ControlKind::Label, "Label6"};
    Control Label7{ControlKind::Label, "Label7"};
    Control Label8{ControlKind::Label, "Label8"};
    Control Label9{ControlKind::Label, "Label9"};
    Control Label10{ControlKind::Label, "Label10"};
    Control Label11{ControlKind::Label, "Label11"};
    Control Label12{ControlKind::Label, "Label12"};
    Control Label13{ControlKind::Label, "Label13"};
    Control Text1{ControlKind::TextBox, "Text1"};
    Control Text2{ControlKind::TextBox, "Text2"};
    Control Shape1{ControlKind::Shape, "Shape1"};
    Timer Timer1{1}, Timer2{2}, Timer3{3}, Timer4{4};

    // Playfield geometry: outer size (with the border) and inner drawing area.
    static constexpr int FIELD_OUTER_W = 192, FIELD_OUTER_H = 320;
    static constexpr int FIELD_INNER_W = 188, FIELD_INNER_H = 316;
    // The energy gauge's top-left corner, below the playfield.
    static constexpr int kGaugeX = 10;
    static constexpr int GaugeY() { return FIELD_INNER_H + 10; }
    double ScaleHeight() const { return FIELD_INNER_H; }
    double FieldWidth() const { return Picture2.Width; }    // outer
    double FieldHeight() const { return Picture2.Height; }  // outer

    // Set by the replay tool; null in the game.
    std::vector<DrawCall>* drawLog = nullptr;
    // False: the drawing calls change no pixels (a replay that needs the state, not the
    // pictures). Nothing the game decides reads a pixel back.
    bool drawPixels = true;
    FrameObserver* observer = nullptr;
    // Set by tests to see every HITHIT call; null in the game.
    std::vector<HitCall>* hitLog = nullptr;
    // The game's end has saved the high scores: the game is over, whatever ends the process
    // from here (its recording is kept as the game's own end). Not part of the state.
    bool scoresSaved = false;

    // ---- window events ---------------------------------------------------------
    void Form_Load();  // runs SYOKI
    void Form_KeyDown(int keyCode) override;
    void Form_KeyUp(int keyCode) override;
    void Timer_Tick(int timerIndex) override;

    // ---- shell/ -----------------------------------------------------------------
    void SYOKI();
    void TitleSetup();  // the title cover; SYOKI runs it
    void CursorUp();
    void CursorDown();
    void StartPlay();     // Z on the title
    void Timer1_Timer();  // stage loop
    void Timer2_Timer();  // boss loop
    void StageFrame();    // one stage frame's procedures, in order
    void BossFrame();     // one boss frame's procedures, in order
    void Timer3_Timer();  // keyboard focus
    void Timer4_Timer();  // title animation
    void HandOver();
    void COUNTCOUNT();
    void CountCounters();  // counter half
    void StatusDisplay();  // display half

    // ---- game/core/draw.cpp, game/core/stars.cpp -----------------------------------------
    void SYOKYO();
    void HAIKEISET();  // star placement at start-up
    void HAIKEIDRAW();
    // Masked draw (or opaque copy for opaque sprites) onto the playfield at (x, y).
    void DrawSprite(Spr sprite, int x, int y);
    // Opaque copy of a gauge sprite onto the window's own surface; width < 0 means
    // the sprite's full width, as for the gauge frame. A fill of width <= 0 draws nothing.
    void DrawGauge(Spr sprite, int x, int y, int width);
    void PlotStar(int x, int y);

    // ---- player/ ----------------------------------------------------------------
    void OWNMOVE();
    void OWNTAMASET();
    void OWNSHOT();
    void DUSTSHOTSET();
    void DUSTSHOTDRAW();
    void OWNBOMB();

    // ---- enemy/ -----------------------------------------------------------------
    void ENESET();
    void ENEDRAW();
    void ENESHOTSET(int32_t sX, int32_t sY);
    void ENESHOTDRAW();
    void HITHIT(double AX, int32_t AY, int32_t shottype);
    void BOMBOM();
    void GLENTRASET(int32_t DX, int32_t DY);
    void GLENTRADRAW();

    // ---- boss/ ------------------------------------------------------------------
    void BOSSSET();
    void BOSSDRAW();
    void BOSSTAMASET();
    void BOSSTAMADRAW();
    void BOSSBOMB();
    void CLEAR();

    // ---- scores/ ----------------------------------------------------------------
    void SCORELOAD();
    void SCORESAVE();
    void SCORESYORI();
    // The end of both end sequences: the focus keeper stops, the two message boxes with
    // the save between them, a second's pause, then the process ends.
    [[noreturn]] void SaveAndEnd();

    // ---- helpers ----------------------------------------------------------------
    // A file in the program's own folder.
    std::string AppFile(const std::string& name) const;
    // The high-score file, in the display's save folder.
    std::string ScoreFilePath() const;
    // Loads a picture from the program's folder; on failure shows the error, writes it
    // to stderr and ends the program with status 1.
    std::shared_ptr<const Image> LoadPictureOrExit(const std::string& name);
    // Sets a caption label's end-sequence properties in the order the sequences use.
    void ShowCaption(Control& label, int left, int top, const std::string& caption);

    Surface& Field() { return Picture2.Canvas; }
    const Image& Sheet() const { return *Picture1.Picture(); }

private:
    std::optional<RankedTicket> ranked_;
    bool menuLocked_ = false;
};

}  // namespace orbiline
