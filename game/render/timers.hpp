// The timer rule both displays share, and every trace depends on: a timer ticks when it
// is enabled, due (Interval ms since its last tick or since it was enabled) and not
// already running; one pump ticks each such timer at most once, lowest index first.
#pragma once
#include <cstdint>

#include "game/render/controls.hpp"
#include "game/render/display.hpp"

namespace orbiline {

// One pump's ticks, reading the clock afresh before each timer (a handler may sleep).
// True when any timer ticked.
bool TickDueTimers(const Window& window, EventHandler& handler, const Clock& clock);

// The timer an idle wait reaches first (earliest due time, lowest index on a tie) and
// its due time; null when no timer can tick.
Timer* NextDueTimer(const Window& window, int64_t* due);

// Milliseconds until NextDueTimer is due (0 when it already is); -1 when none can tick.
int64_t MsUntilNextTimer(const Window& window, int64_t now);

// Ticks one timer at time now; it is marked running while its handler is on the stack,
// so that pumps inside the handler never enter it again.
void TickTimer(Timer& timer, EventHandler& handler, int64_t now);

}  // namespace orbiline
