// Form1's controls as designed (the properties start-up does not set), the event
// entry points and small helpers.
#include "game/core/form1.hpp"

#include <cstdio>

namespace orbiline {

namespace {
constexpr Color kWhite = RGB(255, 255, 255);
constexpr Color kBlack = RGB(0, 0, 0);
constexpr Color kFrameText = RGB(224, 224, 224);

// Builds a font from its point size, bold flag and italic flag, in that order.
Font F(double pt, bool bold, bool italic) { return Font{pt, bold, italic}; }

void Place(Control& c, int left, int top, int width, int height) {
    c.Left = left;
    c.Top = top;
    c.Width = width;
    c.Height = height;
}
}  // namespace

// The random source gets the display along with the seed. The window, controls and timers are all
// set up before the display attaches at the end.
Form1::Form1(Display& d, uint64_t seed) : display(d), random(d, seed) {
    win.Caption = "Orbiline";
    win.BackColor = kBlack;
    win.TextFont = F(8.25, true, true);
    win.ClientWidth = 378;  // start-up narrows it
    win.ClientHeight = 366;

    // Each listed control measures through the display.
    for (Control* c : {&Picture1, &Picture2, &Picture3, &Picture4, &Frame1, &Frame2, &Frame3, &Label1,
                       &Label2,   &Label3,   &Label4,   &Label5,   &Label6, &Label7, &Label8, &Label9,
                       &Label10,  &Label11,  &Label12,  &Label13,  &Text1,  &Text2,  &Shape1})
        c->Measurer = &display;

    // Playfield: sunken border, drawn on through its persistent inner surface.
    Place(Picture2, 0, 0, FIELD_OUTER_W, FIELD_OUTER_H);
    Picture2.SunkenBorder = true;
    Picture2.Enabled = false;
    Picture2.BackColor = kBlack;
    // The inner canvas is the playfield's drawing surface, 4 pixels smaller each way than the
    // outer box for the border.
    Picture2.Canvas.Resize(FIELD_INNER_W, FIELD_INNER_H, kBlack);

    Picture1.Visible = false;
    Picture1.SetAutoSize(true);

    Place(Frame1, 197, 24, 73, 57);
    Frame1.ForeColor = kFrameText;
    Frame1.TextFont = F(9, false, false);
    Place(Label1, 250, 360, 0, 0);
    Label1.TextFont = F(12, true, true);
    Label1.CenterText = true;
    Label1.SetAutoSize(true);
    // Label1 is placed inside Frame1, so its coordinates are taken as the designer gave them.
    Frame1.Add(Label1);

    Place(Frame2, 197, 96, 73, 41);
    Frame2.ForeColor = kWhite;
    Frame2.TextFont = F(9, false, false);
    Place(Label2, 250, 240, 855, 255);
    Label2.TextFont = F(12, true, true);
    Frame2.Add(Label2);

    Place(Frame3, 197, 176, 81, 89);
    Frame3.ForeColor = kFrameText;
    Frame3.TextFont = F(9, false, false);
    // The three high-score labels stack inside Frame3, 360 apart, with tops at 240, 600 and 960.
    int hiTop = 240;
    for (Control* l : {&Label3, &Label4, &Label5}) {
        Place(*l, 240, hiTop, 0, 0);
        l->TextFont = F(12, true, true);
        l->SetAutoSize(true);
        Frame3.Add(*l);
        hiTop += 360;
    }

    Place(Label6, 10, 346, 0, 0);
    Label6.BackColor = RGB(128, 128, 128);
    Label6.ForeColor = RGB(255, 255, 0);
    Label6.TextFont = F(12, false, false);
    Label6.SetAutoSize(true);

    Place(Label11, 224, 296, 65, 25);
    Label11.BackTransparent = true;
    Label11.ForeColor = kWhite;
    // Copies the window's bold italic 8.25-point font, set above, as a value.
    Label11.TextFont = win.TextFont;
    Label11.Visible = false;

    // End-sequence captions inside the playfield.
    const double captionPt[] = {24, 24, 12, 9.75};
    // Font sizes pair by index with captionPt, so Label7 and Label8 get 24 points, Label12 gets 12
    // and Label13 gets 9.75. All four start hidden inside the playfield.
    Control* captions[] = {&Label7, &Label8, &Label12, &Label13};
    for (int i = 0; i < 4; ++i) {
        captions[i]->BackTransparent = true;
        captions[i]->ForeColor = kWhite;
        captions[i]->TextFont = F(captionPt[i], true, true);
        captions[i]->Visible = false;
        Picture2.Add(*captions[i]);
    }

    Place(Text1, 80, 336, 145, 18);
    Place(Text2, 104, 208, 73, 18);
    for (Control* t : {&Text1, &Text2}) {
        t->TextFont = F(9, false, false);
        t->BackColor = kWhite;
        t->ForeColor = kBlack;
        t->Visible = false;
    }

    // Title cover and its contents.
    Picture3.BackColor = kWhite;
    Picture4.SetAutoSize(true);
    Picture3.Add(Picture4);
    for (Control* l : {&Label9, &Label10}) {
        l->TextFont = F(15.75, true, true);
        l->SetAutoSize(true);
        Picture3.Add(*l);
    }
    Place(Shape1, 55, 245, 13, 13);
    Shape1.FillColor = RGB(255, 0, 0);
    Picture3.Add(Shape1);

    // The window's top-level controls in this order. The title cover Picture3 comes last.
    win.Controls = {&Picture2, &Picture1, &Frame1, &Frame2, &Frame3,
                    &Label6,   &Label11,  &Text1,  &Text2,  &Picture3};

    // Timer1 runs the stage loop every 50 and Timer2 the boss loop every 10. Timer3 keeps focus
    // every 100 and Timer4 animates the title every 10.
    Timer1.Interval = 50;
    Timer2.Interval = 10;
    Timer3.Interval = 100;
    Timer4.Interval = 10;
    win.Timers = {&Timer1, &Timer2, &Timer3, &Timer4};
    for (Timer* t : win.Timers) t->TimeSource = &display;
    // Only the focus and title timers start enabled. The stage and boss loops stay off until play
    // begins.
    Timer3.SetEnabled(true);
    Timer4.SetEnabled(true);

    // Attached last, once every control and timer is ready to receive events.
    display.Attach(win, *this);
}

void Form1::Form_Load() {
    SYOKI();
    // A ranked game is played in its ticket's mode: the menu shows it and stays there.
    if (ranked_) {
        // In an endless ranked game the cursor moves down to the second menu item. The lock then
        // keeps the menu from moving again.
        if (ranked_->endless) CursorDown();
        menuLocked_ = true;
    }
}

void Form1::PlayRanked(const RankedTicket& ticket) {
    ranked_ = ticket;
    // The ticket's seed reseeds the random source, which is also tied to frameNumber so draws can
    // follow the frame being played.
    random.Rank(ticket.seed, &frameNumber);
}

// Routes a timer's index to its handler. Any index outside 1 to 4 is ignored.
void Form1::Timer_Tick(int timerIndex) {
    switch (timerIndex) {
        case 1: Timer1_Timer(); break;
        case 2: Timer2_Timer(); break;
        case 3: Timer3_Timer(); break;
        case 4: Timer4_Timer(); break;
        default: break;
    }
}

// Joins with "/" and adds no separator handling of its own.
std::string Form1::AppFile(const std::string& name) const { return display.AppPath() + "/" + name; }

std::shared_ptr<const Image> Form1::LoadPictureOrExit(const std::string& name) {
    std::string error;
    auto picture = display.LoadPicture(AppFile(name), &error);
    if (picture) return picture;
    // The message names both the file and the folder, so a missing picture can be found. It goes
    // to stderr and to a message box before the program ends with status 1.
    std::string message =
        "Cannot load the picture \"" + name + "\" from the folder \"" + display.AppPath() + "\": " + error;
    std::fprintf(stderr, "orbiline: %s\n", message.c_str());
    display.MsgBox(message);
    display.End(1);
}

// Places and shows a caption, then sets a 192 by 20 size before turning auto-size on.
void Form1::ShowCaption(Control& label, int left, int top, const std::string& caption) {
    label.Left = left;
    label.Top = top;
    label.SetCaption(caption);
    label.Visible = true;
    label.Width = 192;
    label.Height = 20;
    label.SetAutoSize(true);
}

}  // namespace orbiline
