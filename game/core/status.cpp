// The status display: score, chain, energy gauge, lives and the hidden diagnostic lines.
#include "game/core/form1.hpp"
#include "game/core/numeric.hpp"

namespace orbiline {

// StatusDisplay runs every frame through COUNTCOUNT, after the counters have advanced.
void Form1::StatusDisplay() {
    const std::string sep = "  ";
    // The raw values are joined by two spaces.
    Text1.SetCaption(FormatPlain(gs.DAMAGECOUNT) + sep + FormatPlain(gs.RENSA) + sep + FormatPlain(gs.FLIP) +
                     sep + FormatPlain(gs.LIFE) + sep + FormatPlain(gs.BOSS.HP));
    Text2.SetCaption(FormatPadded(gs.STAGECOUNT, 3) + sep + FormatPlain(gs.ENERGY) + sep +
                     FormatPlain(gs.BOSS.COUNT));
    Label1.SetCaption(FormatPadded(gs.SCORE, 7));
    Label2.SetCaption(FormatPlain(gs.RENSA) + Words().chain);

    DrawGauge(Spr::GAUGEFRAMESPR, kGaugeX, GaugeY(), -1);
    // The fill length is ENERGY / 3 rounded half to even, so the 540 cap gives 180. FLIP swaps the
    // fill sprite every frame.
    DrawGauge(gs.FLIP == 0 ? Spr::GAUGESPR1 : Spr::GAUGESPR2, kGaugeX, GaugeY(), RoundEven(gs.ENERGY / 3.0));

    std::string caption = "ENERGY(" + FormatPlain(gs.LIFE) + ") :";
    // One star per remaining life; a LIFE of zero or less gives none.
    for (int i = 0; i < gs.LIFE; ++i) caption += "★";
    Label6.SetCaption(caption);
}

}  // namespace orbiline
