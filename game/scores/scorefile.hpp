// The high-score file: one line "H1,H2,H3\r\n" in plain decimal. Parsing, formatting and
// ranking are plain functions (no window, no files) so they can be tested and fuzzed alone.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orbiline {

using ScoreTable = std::array<int32_t, 3>;

// SAFETY(score-whole): reads the three scores, or nothing when the text is not a score file;
// never a partial table.
//
// Accepted: each number is an optional sign and decimal digits, within int32. Blanks (space,
// tab) and line ends (CR, LF) before a number are skipped, so numbers on separate lines and
// blank lines load. Blanks after a number are skipped. Between numbers there must be a comma
// or a line end. After the third number (and its blanks) the text may end, or go on after a
// comma or a line end; whatever follows is not read.
// Refused (load as no table): an empty field ("1,,2"), a fraction or exponent ("1.5", "1e3"),
// any other character in or right after a number ("12a"), a number outside int32, fewer than
// three numbers.
std::optional<ScoreTable> ParseScoreFile(std::string_view text);

// The file's exact content: "H1,H2,H3\r\n".
std::string FormatScoreFile(const ScoreTable& table);

// Ranks a score into the table, strictly greater, best first; the lowest entry drops out.
ScoreTable RankScore(ScoreTable table, int32_t score);

// The largest high-score file read; the game writes one short line.
constexpr size_t kMaxScoreFileBytes = 4096;

// What the high-score file held when it was read.
struct ScoreFileRead {
    enum State { kMissing, kGood, kBad } state = kMissing;
    ScoreTable table{};      // kGood only
    bool directory = false;  // kBad: nothing to keep aside (a folder at the name, or no save folder)
    std::string error;       // kBad: why it could not be read or parsed
};

// Reads and parses the file at `path`: kMissing only when there is no such file, kBad for
// anything else that is not a readable, bounded regular file holding a table.
ScoreFileRead ReadScoreFile(const std::string& path);

// Renames a file that could not be read to `path`.bad (or .bad.1, .bad.2, ...), never over an
// existing name, so it can be mended by hand. The new name, or false with *error set.
bool MoveAside(const std::string& path, std::string* newPath, std::string* error);

// Serialises the re-read, rank and save of two games sharing one folder: an exclusive lock
// on `path`.lock, held until destruction, which removes the file. Waits a few seconds at most; Held() tells
// whether the lock was taken (a read-only folder, for one, gives none).
class ScoreFileLock {
public:
    explicit ScoreFileLock(const std::string& path);
    ~ScoreFileLock();
    ScoreFileLock(const ScoreFileLock&) = delete;
    ScoreFileLock& operator=(const ScoreFileLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    std::string path_;
    int fd_ = -1;
};

// Removes temporary files a save of `path` left behind (an interrupted game); call with the
// lock held, so no other game is writing one.
void RemoveStaleTemporaries(const std::string& path);

}  // namespace orbiline
