// The falling star field.
#include "game/core/form1.hpp"
#include "game/core/numeric.hpp"

namespace orbiline {

// IntPart(r * 3) is 0, 1 or 2, so each of the 71 stars falls at 2, 3 or 4 pixels per frame from a
// random spot in the field.
void Form1::HAIKEISET() {
    random.Randomize();
    for (int i = 0; i <= 70; ++i) {
        gs.HAIKEI[i].SPEED = IntPart(random.Rnd() * 3) + 2;
        gs.HAIKEI[i].X = IntPart(random.Rnd() * FieldWidth());
        gs.HAIKEI[i].Y = IntPart(random.Rnd() * FieldHeight());
    }
}

void Form1::HAIKEIDRAW() {
    for (int i = 0; i <= 70; ++i) {
        HAIKEIDATA& s = gs.HAIKEI[i];
        s.Y += s.SPEED;
        PlotStar(s.X, s.Y);
        // A star pushed below the field is still plotted this frame, then restarts at row 0 in the
        // same column.
        if (s.Y > FieldHeight()) s.Y = 0;
    }
}

}  // namespace orbiline
