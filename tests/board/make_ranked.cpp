// Plays a ranked game under a ticket the board issued, as the window would record it, for the
// board's tests and figures: the dodging player of the tests, giving up at GIVE_UP_AT, the
// window closed at MAX_FRAMES if the game has not ended by then.
//   board_make_ranked TICKET SEED MODE GIVE_UP_AT MAX_FRAMES OUT
// Prints {"frames":F,"score":S,"ended":true|false}.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/replay/demo.hpp"
#include "support/helpers.hpp"
#include "support/ranked_play.hpp"

int main(int argc, char** argv) {
    orbiline::RankedTicket ticket{argc > 1 ? argv[1] : "", 0, false};
    if (argc != 7 || ticket.id.size() != 32 || !orbiline::replay::ParseSeedHex(argv[2], &ticket.seed) ||
        !orbiline::replay::ParseMode(argv[3], &ticket.endless)) {
        std::fprintf(stderr,
                     "usage: board_make_ranked TICKET SEED normal|endless GIVE_UP_AT MAX_FRAMES OUT\n");
        return 2;
    }
    const auto game = orbiline::testing::PlayRanked(
        ticket, ORBILINE_ASSETS_DIR, orbiline::testing::Dodger(std::atoll(argv[4])), std::atoll(argv[5]));
    orbiline::testing::WriteBytes(argv[6], game.recording);
    std::printf("{\"frames\":%lld,\"score\":%d,\"ended\":%s}\n", static_cast<long long>(game.frames),
                game.score, game.ended ? "true" : "false");
    return 0;
}
