// The high-score file: one line "H1,H2,H3\r\n" in plain decimal. Parsing, formatting and
// ranking are plain functions (no window, no files) so they can be tested and fuzzed alone.
#pragma once
#include <array>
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

// Reads a whole file. False (with a reason) when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string* content, std::string* error);

// The temporary file a save writes before renaming it over `path`.
std::string SaveTempPath(const std::string& path);

// Replaces `path` with `content` so that it is either wholly old or wholly new: writes a
// temporary file in the same folder, flushes it to disk and renames it over `path`.
// On failure `path` is untouched, the temporary file is removed and *error says why.
bool ReplaceFileAtomically(const std::string& path, const std::string& content, std::string* error);

}  // namespace orbiline
