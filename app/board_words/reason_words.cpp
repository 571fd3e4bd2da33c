/*
 * Puts a board reason code into an English or Japanese phrase by a linear search of a fixed table.
 * A code not in the table is given back as it came, after a short lead-in, so an unlisted code
 * still reaches the player.
 */
#include "app/board_words/reason_words.hpp"

namespace orbiline {

std::string ReasonInWords(const std::string& code, bool en) {
    struct Words {
        const char* code;
        const char* en;
        const char* ja;
    };
    // Built once on first call; each row is a code and its two phrases, and the first row whose
    // code matches wins.
    static const Words kWords[] = {
        {"bad_recording", "the file is not a recording of the game", "記録ファイルとして読めません"},
        {"not_ranked", "it is not a ranked game (no ticket)", "ランキング用のゲームではありません"},
        {"unknown_ticket", "the board never issued its ticket", "このボードが発行したチケットではありません"},
        {"expired_ticket", "its ticket had expired", "チケットの期限が切れていました"},
        {"used_ticket", "its ticket was used before", "チケットは使用済みでした"},
        {"wrong_mode", "it was played in another mode than its ticket's",
         "チケットと違うモードで遊ばれました"},
        {"seed_mismatch", "its random numbers are not the ticket's", "乱数がチケットのものと違います"},
        {"check_failed", "it does not replay to the same game", "再生すると同じゲームになりません"},
        {"not_finished", "the game did not end by game over or clear",
         "ゲームオーバーかクリアで終わっていません"},
        {"too_long", "the game is longer than the board takes", "ゲームがボードの上限より長すぎます"},
        {"too_fast", "it came in sooner than the game could be played", "遊べる速さより早く届きました"},
        {"duplicate", "the same game was submitted before", "同じゲームが以前に送られています"},
        {"limit_exceeded", "its replay ran past the board's limits", "再生がボードの制限を超えました"},
        {"bad_name", "the name is not one the board takes", "この名前は使えません"},
        {"bad_mode", "the board does not know the mode", "このモードはボードにありません"},
        {"too_large", "the recording is too large for the board", "記録ファイルが大きすぎます"},
        {"rate_limited", "too many games from here just now; try again later",
         "送信が多すぎます。しばらくしてから"},
        {"bad_request", "the board did not understand the request", "ボードが要求を理解できません"},
        {"not_found", "the board has no such game", "ボードにそのゲームはありません"},
        {"internal", "the board failed; try again later", "ボードの障害です。しばらくしてから"},
    };
    for (const Words& w : kWords)
        if (code == w.code) return en ? w.en : w.ja;
    // An unlisted code "x" in English reads "the board gave the reason x".
    return (en ? "the board gave the reason " : "ボードの理由: ") + code;
}

}  // namespace orbiline
