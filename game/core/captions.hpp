// The words the game shows: in Japanese, as it always has, or in English for a player who
// does not read Japanese. Chosen before start-up; never part of the game's state.
#pragma once
#include <string>

namespace orbiline {

enum class Language { Japanese, English };

struct Captions {
    const char* normalMode;  // the title's two menu items
    const char* endlessMode;
    const char* chainFrame;    // the chain count's frame
    const char* chain;         // after the chain count
    const char* lifeBonus;     // before the lives left, at the stage clear
    const char* lifeBonusEnd;  // after them
    const char* saving;        // the first end-of-game message
    const char* ending;        // the second
};

const Captions& CaptionsFor(Language language);

// "ja" or "en"; false for anything else.
bool ParseLanguage(const std::string& code, Language* out);
const char* LanguageCode(Language language);

// One of the game's messages as a watched recording shows it: the game's own words, but
// where they would say that the score is saved now (a watch saves nothing).
std::string WatchedMessage(const std::string& text);

}  // namespace orbiline
