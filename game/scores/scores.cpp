// The high-score table: loaded at start-up, ranked and saved when a game ends.
#include <cstdio>

#include "game/core/form1.hpp"
#include "game/core/numeric.hpp"
#include "game/fileio/paths.hpp"
#include "game/fileio/replace.hpp"
#include "game/scores/save_hold.hpp"
#include "game/scores/scorefile.hpp"

namespace orbiline {

namespace {
const char* const kScoreFile = "Dat.dat";
}

std::string Form1::ScoreFilePath() const { return display.SaveFolder() + "/" + kScoreFile; }

void Form1::SCORELOAD() {
    // The file is opened and closed within the load and the save; there is no handle to
    // share, so the number is the one a program with no other open file gets.
    gs.FILENO = 1;
    const std::string path = ScoreFilePath();
    const ScoreFileRead read = ReadScoreFile(path);
    // Anything unreadable loads as all zeros. Only a missing file is a quiet first run; any
    // other is reported here and kept aside by the save, so it can be mended by hand.
    if (read.state == ScoreFileRead::kBad)
        std::fprintf(stderr, "orbiline: the high scores start at 0, 0, 0: cannot read \"%s\": %s%s\n",
                     path.c_str(), read.error.c_str(),
                     read.directory ? "" : " (it is kept aside at the next save)");
    ScoreTable t = read.state == ScoreFileRead::kGood ? read.table : ScoreTable{0, 0, 0};
    gs.HISCORE1 = t[0];
    gs.HISCORE2 = t[1];
    gs.HISCORE3 = t[2];
    Label3.SetCaption(FormatPlain(gs.HISCORE1));
    Label4.SetCaption(FormatPlain(gs.HISCORE2));
    Label5.SetCaption(FormatPlain(gs.HISCORE3));
}

void Form1::SCORESYORI() {
    ScoreTable t = RankScore({gs.HISCORE1, gs.HISCORE2, gs.HISCORE3}, gs.SCORE);
    gs.HISCORE1 = t[0];
    gs.HISCORE2 = t[1];
    gs.HISCORE3 = t[2];
}

void Form1::SCORESAVE() {
    const std::string path = ScoreFilePath();
    std::string error;
    // A save folder of its own (per user) is made on the first save; the program's own
    // folder is never re-created. A failure shows up in the save.
    if (display.SaveFolder() != display.AppPath()) {
        fileio::MakeDirectories(display.SaveFolder());
    }
    // A save folder that is a file, or one the game cannot write in, is named as such.
    error = fileio::FolderProblem(display.SaveFolder());
    bool ok = error.empty();
    if (ok) {
        // Another game in this folder may have saved since start-up: under the lock, rank into
        // what the file holds now. A game alone finds what it loaded.
        ScoreFileLock lock(path);
        if (lock.Held()) RemoveStaleTemporaries(path);
        const ScoreFileRead now = ReadScoreFile(path);
        if (now.state == ScoreFileRead::kGood) {
            gs.HISCORE1 = now.table[0];
            gs.HISCORE2 = now.table[1];
            gs.HISCORE3 = now.table[2];
        }
        SCORESYORI();
        TerminationHold hold;
        if (now.state == ScoreFileRead::kBad && !now.directory) {
            std::string aside;
            ok = MoveAside(path, &aside, &error);
            if (ok)
                std::fprintf(stderr, "orbiline: the unreadable high-score file is kept as \"%s\"\n",
                             aside.c_str());
        }
        if (ok)
            ok = fileio::ReplaceFileAtomically(path, FormatScoreFile({gs.HISCORE1, gs.HISCORE2, gs.HISCORE3}),
                                               &error);
    }
    if (ok) return;
    // The old file, if any, is left as it was; the player is told this run's table is lost.
    std::string message = "Cannot save the high scores to the file \"" + path + "\": " + error;
    std::fprintf(stderr, "orbiline: %s\n", message.c_str());
    display.MsgBox(message);
}

void Form1::SaveAndEnd() {
    Timer3.SetEnabled(false);
    display.MsgBox(Words().saving);
    SCORESAVE();
    scoresSaved = true;
    // The panel shows the table just saved while the last box is up; the captions are put
    // back after it, so the game ends with the ones it always ended with (a recording's end).
    Control* const panel[] = {&Label3, &Label4, &Label5};
    const int32_t saved[] = {gs.HISCORE1, gs.HISCORE2, gs.HISCORE3};
    std::string before[3];
    for (int i = 0; i < 3; ++i) {
        before[i] = panel[i]->Caption();
        panel[i]->SetCaption(FormatPlain(saved[i]));
    }
    display.MsgBox(Words().ending);
    for (int i = 0; i < 3; ++i) panel[i]->SetCaption(before[i]);
    display.Sleep(1000);
    display.End(0);
}

}  // namespace orbiline
