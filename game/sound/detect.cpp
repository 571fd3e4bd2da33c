#include "game/sound/detect.hpp"

#include <algorithm>

namespace orbiline::sound {

namespace {

void Add(std::vector<Event>& out, Sound s, int count, int step = 0) {
    if (count > 0) out.push_back({s, step, count});
}

}  // namespace

void Detector::Reset(const GameState& gs) {
    prev_ = gs;
    started_ = false;
    shieldShown_ = false;
}

std::vector<Event> Detector::Title(const GameState& gs, bool playStarted) {
    std::vector<Event> out;
    if (started_) return out;  // keys in play are heard through the frames they change
    Add(out, Sound::TitleMove, gs.ENDLESS != prev_.ENDLESS);
    Add(out, Sound::TitleStart, playStarted);
    started_ = playStarted;
    prev_ = gs;
    return out;
}

std::vector<Event> Detector::Frame(const GameState& gs, const std::vector<DrawCall>& draws) {
    const GameState& p = prev_;
    std::vector<Event> out;

    // OWNTAMASET waits four calls, then resets the wait only when a shot leaves.
    Add(out, Sound::Shot, p.TAMAWAIT == 4 && gs.TAMAWAIT == 0);
    // A dust shot sits where DUSTSHOTSET put it only in the frame that launched it: it
    // moves before the ship does in every later frame.
    const DUSTDATA& d = gs.DUST;
    Add(out, Sound::Dust, d.FLAG && d.X == gs.OWNX + 8 && d.Y == gs.OWNY - 14);

    int hits = 0;
    bool shield = false;
    for (const DrawCall& c : draws) {
        if (c.kind != DrawCall::Sprite) continue;
        if (c.sprite == Spr::HITSPR) ++hits;  // every normal shot that strikes an enemy
        if (c.sprite == Spr::SHIELDSPR1 || c.sprite == Spr::SHIELDSPR2) shield = true;
    }
    Add(out, Sound::EnemyHit, hits);

    // A slot starts exploding (a slot still exploding is never spawned into).
    int kills = 0;
    for (int i = 0; i < ENE_SLOTS; ++i) kills += gs.ENE[i].BOMB && !p.ENE[i].BOMB;
    kills += gs.OWNBOMBFLAG && !p.OWNBOMBFLAG;
    Add(out, Sound::Explode, kills);

    // A ring head set and widened once in this frame.
    int rings = 0;
    for (int h = 0; h <= 120; h += 12) rings += gs.GLENTRA[h].FLAG && gs.GLENTRA[h].COUNT == 1;
    Add(out, Sound::Ring, rings, std::clamp(gs.RENSA - 1, 0, kRingSteps - 1));

    Add(out, Sound::Shield, shield && !shieldShown_);
    shieldShown_ = shield;

    // Struck without the shield: the ship blinks (MUTEKI) for the next frames.
    Add(out, Sound::ShipHit, gs.MUTEKI && !p.MUTEKI);
    Add(out, Sound::BossHit, gs.BOSS.BOMB ? 0 : std::max(0, p.BOSS.HP - gs.BOSS.HP));
    Add(out, Sound::BossExplode, gs.BOSS.BOMB && !p.BOSS.BOMB);
    Add(out, Sound::GameOver, gs.GAMEOVERFLAG && !p.GAMEOVERFLAG);
    Add(out, Sound::StageClear, gs.BOSS.CLEARFLAG && !p.BOSS.CLEARFLAG);

    prev_ = gs;
    started_ = true;
    return out;
}

std::vector<Event> Detector::Observe(int64_t n, const Form1& form, const std::vector<DrawCall>& draws) {
    // StartPlay hides the cursor for good.
    return n == 0 ? Title(form.gs, !form.Shape1.Visible) : Frame(form.gs, draws);
}

}  // namespace orbiline::sound
