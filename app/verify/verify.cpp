/*
 * Decides whether a ranked recording is accepted. Judge parses it and refuses it unplayed if it
 * names no ticket, if the ticket's mode or seed differs from the request, or if it runs past
 * maxFrames. Otherwise it replays the recording with no trace while InputDigest hashes the key
 * events delivered, then turns the end reason into a Verdict. VerdictJson writes that Verdict as
 * one JSON object with a fixed key order.
 */
#include "app/verify/verify.hpp"

#include <nettle/sha2.h>

#include "app/replay/demo.hpp"
#include "app/replay/replay.hpp"
#include "app/replay/state.hpp"
#include "app/verify/build_id.hpp"
#include "game/render/display.hpp"

namespace orbiline::verify {

namespace {

// The key events that reach the game, one line each ("F down K", K the virtual-key code),
// hashed as they come: the same play gives the same digest whatever else the file holds.
class InputDigest {
public:
    InputDigest() { sha256_init(&ctx_); }
    // Keys other than the seven listed are dropped before hashing, so presses the game never reads
    // leave the digest unchanged.
    void Key(int64_t frame, bool down, int key) {
        switch (key) {
            case VK_LEFT:
            case VK_UP:
            case VK_RIGHT:
            case VK_DOWN:
            case VK_Z:
            case VK_X:
            case VK_C: break;
            default: return;  // keys the game never reads
        }
        // Frame and key are written in decimal, so pressing key K on frame 12 hashes the line "12
        // down K\n".
        const std::string line =
            std::to_string(frame) + (down ? " down " : " up ") + std::to_string(key) + "\n";
        sha256_update(&ctx_, line.size(), reinterpret_cast<const uint8_t*>(line.data()));
    }
    // Lowercase hex, two digits per byte with the high nibble first: 0xa7 gives "a7", 64
    // characters in all.
    std::string Hex() {
        uint8_t digest[SHA256_DIGEST_SIZE];
        sha256_digest(&ctx_, sizeof digest, digest);
        static const char kDigits[] = "0123456789abcdef";
        std::string out;
        for (uint8_t b : digest) {
            out += kDigits[b >> 4];
            out += kDigits[b & 15];
        }
        return out;
    }

private:
    sha256_ctx ctx_{};
};

// v is a copy, and the fields already set on it stay in the refused verdict.
Verdict Refused(Verdict v, const char* reason, std::string detail) {
    v.reason = reason;
    v.detail = std::move(detail);
    return v;
}

}  // namespace

Verdict Judge(std::string_view recording, const Request& request) {
    Verdict v;
    replay::Demo demo;
    try {
        demo = replay::ParseDemo(recording, "recording");
    } catch (const replay::DemoError& e) {
        return Refused(v, "bad_recording", e.what());
    }
    if (!demo.ranked) return Refused(v, "not_ranked", "the recording names no ticket");
    const RankedTicket& ticket = *demo.ranked;
    // Ticket and mode are set before the checks below, so every later refusal reports them.
    v.ticket = ticket.id;
    v.endless = ticket.endless;
    if (ticket.endless != request.endless)
        return Refused(
            v, "wrong_mode",
            std::string("the recording's ticket is for ") + replay::ModeName(ticket.endless) + " mode");
    if (ticket.seed != request.seed)
        return Refused(v, "seed_mismatch", "the recording names the seed " + replay::SeedHex(ticket.seed));
    // Refused unplayed: the claim can only shorten a replay, never lengthen it past the limit.
    if (request.maxFrames && demo.frames > *request.maxFrames) {
        v.ending = "limit";
        return Refused(v, "too_long", "the recording runs to frame " + std::to_string(demo.frames));
    }

    InputDigest inputs;
    replay::Options options;
    options.folder = request.pictures;
    options.saveFolder = request.saveFolder;
    options.onKey = [&inputs](int64_t frame, bool down, int key) { inputs.Key(frame, down, key); };
    replay::Result r;
    try {
        // With a null sink no trace is built, but the demo's checks still compare.
        r = replay::Play(demo, options, nullptr);
    } catch (const replay::Desync& d) {
        // The digest covers only the keys delivered before play stopped. A set draw flag marks a
        // random number that the seed does not give, reported as seed_mismatch.
        v.inputs = inputs.Hex();
        v.frame = d.frame;
        v.frames = d.frame;
        v.score = d.score;
        return Refused(v, d.draw ? "seed_mismatch" : "check_failed", d.what());
    }
    v.inputs = inputs.Hex();
    v.score = r.score;
    v.frames = r.frame;
    switch (r.why) {
        case replay::EndReason::Terminate: v.ending = r.cleared ? "clear" : "gameover"; break;
        case replay::EndReason::Close: v.ending = "close"; break;
        case replay::EndReason::Frames: v.ending = "cut"; break;
    }
    // r.endless is the mode as play ended, tested apart from the ticket's mode even when the game
    // terminated normally.
    if (r.endless != ticket.endless)
        return Refused(v, "wrong_mode",
                       std::string("the game was played in ") + replay::ModeName(r.endless) + " mode");
    // Only a Terminate end (clear or game over) gets past here. Close and Frames are refused, with
    // frame set to the end record's n.
    if (r.why != replay::EndReason::Terminate) {
        v.frame = r.frame;
        return Refused(v, "not_finished",
                       r.why == replay::EndReason::Close ? "the window was closed"
                                                         : "the recording stops before the game ends");
    }
    // Reason stays empty here; this is the only return that sets no reason.
    return v;
}

std::string VerdictJson(const Verdict& v, std::string_view build) {
    std::string text;
    replay::JsonOut o(text);
    // Empty strings are written as null, which covers an unset ticket and an unset mode.
    auto stringOrNull = [&o](const std::string& s) {
        if (s.empty())
            o.Raw("null");
        else
            o.String(s);
    };
    o.Raw("{\"verdict\":");
    o.String(v.Verified() ? "verified" : "rejected");
    o.Raw(",\"reason\":");
    stringOrNull(v.reason);
    o.Raw(",\"frame\":");
    // frame is null unless a desync or an unfinished game set it.
    if (v.frame)
        o.Int(*v.frame);
    else
        o.Raw("null");
    o.Raw(",\"score\":");
    o.Int(v.score);
    o.Raw(",\"frames\":");
    o.Int(v.frames);
    o.Raw(",\"ending\":");
    stringOrNull(v.ending);
    o.Raw(",\"ticket\":");
    stringOrNull(v.ticket.value_or(""));
    o.Raw(",\"mode\":");
    stringOrNull(v.endless ? replay::ModeName(*v.endless) : "");
    o.Raw(",\"inputs\":");
    stringOrNull(v.inputs);
    o.Raw(",\"build\":");
    o.String(build);
    o.Char('}');
    return text;
}

const char* BuildId() { return ORBILINE_BUILD_ID; }

}  // namespace orbiline::verify
