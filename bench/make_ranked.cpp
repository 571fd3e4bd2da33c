// Writes a ranked recording for bench/verify.sh: a game the shot-dodging player of the tests
// plays under a ticket, as the window would record it; with --unranked, the same player's
// game as an ordinary recording (its draws written out), which any build replays.
//   orbiline_make_ranked [--unranked] SEED MODE GIVE_UP_AT OUT   (SEED: 16 hex digits)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/replay/demo.hpp"
#include "support/helpers.hpp"
#include "support/ranked_play.hpp"

int main(int argc, char** argv) {
    const bool unranked = argc > 1 && std::string(argv[1]) == "--unranked";
    if (unranked) {
        --argc;
        ++argv;
    }
    orbiline::RankedTicket ticket{"00112233445566778899aabbccddeeff", 0, false};
    if (argc != 5 || !orbiline::replay::ParseSeedHex(argv[1], &ticket.seed) ||
        !orbiline::replay::ParseMode(argv[2], &ticket.endless)) {
        std::fprintf(stderr, "usage: orbiline_make_ranked [--unranked] SEED normal|endless GIVE_UP_AT OUT\n");
        return 2;
    }
    const auto player = orbiline::testing::Dodger(std::atoll(argv[3]));
    const auto game = unranked ? orbiline::testing::PlayUnranked(ticket.seed, ticket.endless,
                                                                 ORBILINE_ASSETS_DIR, player, 100000)
                               : orbiline::testing::PlayRanked(ticket, ORBILINE_ASSETS_DIR, player, 100000);
    orbiline::testing::WriteBytes(argv[4], game.recording);
    std::printf("%s: %lld frames, score %d, %s\n", argv[4], static_cast<long long>(game.frames), game.score,
                game.ended ? "ended" : "closed at the limit");
    return game.ended ? 0 : 1;
}
