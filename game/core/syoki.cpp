// Start-up: SYOKI and the title cover's set-up.
#include <algorithm>
#include <cstdio>

#include "game/core/form1.hpp"
#include "game/core/numeric.hpp"
#include "game/render/sheet.hpp"

namespace orbiline {

namespace {
constexpr Color kWhite = RGB(255, 255, 255);
constexpr Color kBlack = RGB(0, 0, 0);
constexpr int kFrameBorderPx = 4;  // left + right window border
constexpr int kCaptionBarPx = 30;  // title bar + top and bottom border
}  // namespace

void Form1::SYOKI() {
    // Normal mode, no shield energy.
    gs.ENDLESS = false;
    gs.ENERGY = 0;

    // The window: outer width 4500 twips (300 pixels); the client area follows.
    win.BackColor = kBlack;
    win.OuterWidthTwips = 4500;
    win.ClientWidth = win.OuterWidthTwips / 15 - 2 * kFrameBorderPx;
    win.OuterHeightTwips = (win.ClientHeight + kCaptionBarPx + kFrameBorderPx) * 15;
    // What the window's own surface ever shows: the gauge, frame and fill.
    win.OwnX = kGaugeX;
    win.OwnY = GaugeY();
    win.Own.Resize(
        std::max({SpriteOf(Spr::GAUGEFRAMESPR).W, SpriteOf(Spr::GAUGESPR1).W, SpriteOf(Spr::GAUGESPR2).W}),
        std::max({SpriteOf(Spr::GAUGEFRAMESPR).H, SpriteOf(Spr::GAUGESPR1).H, SpriteOf(Spr::GAUGESPR2).H}),
        win.BackColor);

    // The playfield in the top left corner.
    Picture2.Width = FIELD_OUTER_W;
    Picture2.Height = FIELD_OUTER_H;
    Picture2.Top = 0;
    Picture2.Left = 0;

    // The star field.
    HAIKEISET();

    // The ship, alive with ten lives, at the bottom centre of the playfield.
    gs.OWNFLAG = true;
    gs.LIFE = 10;
    gs.OWNY = RoundEven(FieldHeight() - 32);
    gs.OWNX = RoundEven(FieldWidth() / 2 - 16);

    // The sprite sheet; a sheet too small for the layout is as unusable as a missing one.
    auto sheet = LoadPictureOrExit("wind.gif");
    if (sheet->Width() < SHEET_MIN_W || sheet->Height() < SHEET_MIN_H) {
        std::string message = "The picture \"wind.gif\" in the folder \"" + display.AppPath() + "\" is " +
                              std::to_string(sheet->Width()) + " x " + std::to_string(sheet->Height()) +
                              " pixels; the sprite sheet must be at least " + std::to_string(SHEET_MIN_W) +
                              " x " + std::to_string(SHEET_MIN_H) + ".";
        std::fprintf(stderr, "orbiline: %s\n", message.c_str());
        display.MsgBox(message);
        display.End(1);
    }
    Picture1.SetPicture(sheet);

    // The three frames beside the playfield, widened and captioned.
    const int frameLeft = FIELD_OUTER_W + 5;
    Frame1.Left = frameLeft;
    Frame1.Width = Frame1.Width + 10;
    Frame1.SetCaption("Score");
    Frame2.Left = frameLeft;
    Frame2.Width = Frame2.Width + 10;
    Frame2.SetCaption(Words().chainFrame);
    Frame3.Left = frameLeft;
    Frame3.Width = Frame3.Width + 10;
    Frame3.SetCaption("Hi score");

    // The score.
    Label1.Left = 250;
    Label1.BackColor = kBlack;
    Label1.ForeColor = kWhite;
    Label1.SetCaption(FormatPadded(gs.SCORE, 7));

    // The chain count.
    Label2.Left = 250;
    Label2.BackColor = kBlack;
    Label2.ForeColor = kWhite;
    Label2.SetCaption(FormatPlain(gs.RENSA) + Words().chain);

    // The three high scores.
    for (Control* l : {&Label3, &Label4, &Label5}) {
        l->Left = 240;
        l->BackColor = kBlack;
        l->ForeColor = kWhite;
    }

    // One star per life under the playfield.
    Label6.Top = FIELD_INNER_H + 30;
    Label6.Left = 10;
    {
        std::string stars;
        for (int i = 0; i < gs.LIFE; ++i) stars += "★";
        Label6.SetCaption(stars);
    }

    // Neither play loop runs yet.
    Timer1.SetEnabled(false);
    Timer2.SetEnabled(false);

    // No shot in flight.
    for (int i = 0; i <= 10; ++i) gs.OWNTAMA[i].FLAG = false;

    // The title cover over everything.
    TitleSetup();

    // The high scores.
    SCORELOAD();
}

void Form1::TitleSetup() {
    // The cover takes the outer size in twips as pixels: far larger than the window.
    Picture3.Top = 0;
    Picture3.Left = 0;
    Picture3.Width = win.OuterWidthTwips;
    Picture3.Height = win.OuterHeightTwips;
    Picture3.BackColor = kWhite;
    Picture3.Visible = true;

    // Both title pictures must be readable before the title starts cycling them.
    Picture4.Visible = true;
    Picture4.SetPicture(LoadPictureOrExit("title.gif"));
    LoadPictureOrExit("title2.gif");
    Picture4.Top = 30;
    Picture4.Left = 18;

    // The two menu entries.
    struct Item {
        Control* label;
        int top;
        const char* caption;
    };
    for (const Item& item :
         {Item{&Label9, 240, Words().normalMode}, Item{&Label10, 280, Words().endlessMode}}) {
        item.label->Left = 70;
        item.label->Top = item.top;
        item.label->SetCaption(item.caption);
        item.label->BackColor = kWhite;
        item.label->ForeColor = kBlack;
        item.label->Visible = true;
        item.label->SetAutoSize(true);
    }

    // The cursor beside the first entry.
    Shape1.Visible = true;
    Shape1.Left = 55;
    Shape1.Top = 245;
}

}  // namespace orbiline
