/*
 * Holds a fixed Japanese table and a fixed English table of the game's words and selects one by
 * language. It maps the codes "ja" and "en" to languages and back. It also rewrites the save
 * message for watched recordings.
 */
#include "game/core/captions.hpp"

namespace orbiline {

namespace {

const Captions kJapanese{
    "ノーマルモード",
    "エンドレスモード",
    "連鎖",
    "連鎖",
    "ボーナス:残ライフ ",
    "× 1000",
    "ランキング処理後スコアをセーブします",
    "ゲームを終了します",
};

const Captions kEnglish{
    "Normal mode",
    "Endless mode",
    "Chain",
    " chain",
    "Bonus: lives ",
    " × 1000",
    "Your score is ranked and saved.",
    "The game ends.",
};

}  // namespace

const Captions& CaptionsFor(Language language) {
    // Any value other than English yields the Japanese table.
    return language == Language::English ? kEnglish : kJapanese;
}

bool ParseLanguage(const std::string& code, Language* out) {
    if (code == "ja") {
        *out = Language::Japanese;
    } else if (code == "en") {
        *out = Language::English;
    } else {
        // On an unknown code, *out is left as it was.
        return false;
    }
    return true;
}

const char* LanguageCode(Language language) { return language == Language::English ? "en" : "ja"; }

// Compares by content against both tables' saving text, so the message is caught in either
// language. Every other text passes through unchanged.
std::string WatchedMessage(const std::string& text) {
    if (text == kEnglish.saving)
        return "The game ends here: its score was ranked and saved when it was played (watching saves "
               "nothing)";
    if (text == kJapanese.saving)
        return "ゲーム終了: スコアはプレイしたときにランキング処理して保存されました（再生では保存しません）";
    return text;
}

}  // namespace orbiline
