// Placeholder until the high-score file lands: the load's fallback table.
#include "shell/form1.hpp"

namespace orbiline {
void Form1::SCORELOAD() {
    gs.HISCORE1 = gs.HISCORE2 = gs.HISCORE3 = 0;
    for (Control* l : {&Label3, &Label4, &Label5}) l->SetCaption("0");
}
void Form1::SCORESAVE() {}
void Form1::SCORESYORI() {}
}  // namespace orbiline
