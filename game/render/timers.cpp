/*
 * Applies the shared timer rule over window.Timers: TickDueTimers ticks each enabled, idle, due
 * timer once per pump in list order, NextDueTimer and MsUntilNextTimer tell an idle wait how long
 * it may sleep, and TickTimer marks a timer running around its handler so nested pumps skip it.
 */
#include "game/render/timers.hpp"

#include <algorithm>

namespace orbiline {

namespace {

bool CanTick(const Timer& t) { return t.Enabled() && !t.Running; }

// SAFETY(timer-reentry): a running timer is skipped until its handler returns, even by an exception.
class RunningGuard {
public:
    explicit RunningGuard(Timer& t) : t_(t) { t_.Running = true; }
    ~RunningGuard() { t_.Running = false; }
    RunningGuard(const RunningGuard&) = delete;
    RunningGuard& operator=(const RunningGuard&) = delete;

private:
    Timer& t_;
};

}  // namespace

void TickTimer(Timer& timer, EventHandler& handler, int64_t now) {
    // Set before the handler runs, so the next due time counts from this tick's start, not its
    // end.
    timer.LastTick = now;
    RunningGuard guard(timer);
    handler.Timer_Tick(timer.Index);
}

bool TickDueTimers(const Window& window, EventHandler& handler, const Clock& clock) {
    bool any = false;
    for (Timer* t : window.Timers) {
        // The clock is read per timer, so a sleeping handler can make a later timer due in the
        // same pump.
        if (!CanTick(*t) || clock.NowMs() - t->LastTick < t->Interval) continue;
        TickTimer(*t, handler, clock.NowMs());
        any = true;
    }
    return any;
}

Timer* NextDueTimer(const Window& window, int64_t* due) {
    Timer* next = nullptr;
    for (Timer* t : window.Timers) {
        if (!CanTick(*t)) continue;
        const int64_t d = t->LastTick + t->Interval;
        // Strict < keeps the earlier timer in the list on equal due times.
        if (!next || d < *due) {
            next = t;
            *due = d;
        }
    }
    return next;
}

int64_t MsUntilNextTimer(const Window& window, int64_t now) {
    int64_t due = 0;
    if (!NextDueTimer(window, &due)) return -1;
    // Due 100 at now 70 gives 30; at now 130 the overdue timer gives 0.
    return std::max<int64_t>(0, due - now);
}

}  // namespace orbiline
