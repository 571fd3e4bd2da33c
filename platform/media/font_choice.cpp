/*
 * Keeps the caption and number font faces chosen in one run for the next, in a small text file
 * under the cache folder. ChooseCaptionFaces reads the file, and uses it only when its stamp
 * matches one hashed afresh from fontconfig's version and the metadata of the chosen font files
 * and of the usual font and configuration paths, and both font files are still regular files.
 * Otherwise it runs the lookup it is given and writes the result back through a temporary file and
 * a rename. The file's path lives in one process-wide string set by UseFontChoiceFile.
 */
#include "platform/media/font_choice.hpp"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fileio/paths.hpp"
#include "fileio/small_file.hpp"

namespace orbiline::media {

namespace {

// Empty until UseFontChoiceFile sets it; an empty path makes ChooseCaptionFaces neither read nor
// write a choice.
std::string g_choiceFile;

// An unset variable and an empty one both give "".
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// An XDG base folder: the variable when it is absolute, else HOME/fallback ("" without HOME).
std::string XdgFolder(const char* variable, const char* fallback) {
    const std::string v = Env(variable);
    if (!v.empty() && v[0] == '/') return v;
    const std::string home = Env("HOME");
    return home.empty() ? "" : home + "/" + fallback;
}

// Folds each byte into h by xor, then a multiply by the 64-bit FNV prime (the FNV-1a step).
void Mix(uint64_t& h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
}

void MixStat(uint64_t& h, const std::string& path) {
    // The terminating NUL is hashed too, so the paths "a","bc" and "ab","c" in a row do not hash
    // alike.
    Mix(h, path.data(), path.size() + 1);
    struct stat st {};
    // A missing path still adds a mark, so a file appearing or vanishing changes the stamp.
    if (::stat(path.c_str(), &st) != 0) {
        Mix(h, "-", 1);
        return;
    }
    // Device, inode, size and both times to the nanosecond: a replaced or edited file, or a folder
    // gaining or losing entries, changes the hash.
    const int64_t fields[] = {static_cast<int64_t>(st.st_dev),       static_cast<int64_t>(st.st_ino),
                              static_cast<int64_t>(st.st_size),      static_cast<int64_t>(st.st_mtim.tv_sec),
                              static_cast<int64_t>(st.st_mtim.tv_nsec), static_cast<int64_t>(st.st_ctim.tv_sec),
                              static_cast<int64_t>(st.st_ctim.tv_nsec)};
    Mix(h, fields, sizeof fields);
}

// Accepts "KEY INDEX /absolute/path" with an index of one to four digits: "caption 0 /f.ttf" gives
// index 0 and file "/f.ttf". An empty index, five digits or a relative path give false.
bool ParseFace(const std::string& line, const char* key, FontFace* face) {
    const std::string prefix = std::string(key) + " ";
    if (line.compare(0, prefix.size(), prefix) != 0) return false;
    const size_t space = line.find(' ', prefix.size());
    if (space == std::string::npos || space == prefix.size() || space + 1 >= line.size()) return false;
    const std::string index = line.substr(prefix.size(), space - prefix.size());
    if (index.size() > 4 || index.find_first_not_of("0123456789") != std::string::npos) return false;
    face->index = std::atoi(index.c_str());
    face->file = line.substr(space + 1);
    return face->file[0] == '/';
}

// The remembered faces, when the file holds exactly what Remember writes.
bool Recall(const std::string& file, CaptionFaces* faces, std::string* stamp) {
    std::string text;
    // More than 8192 bytes, or any read failure, counts as no remembered choice.
    if (!fileio::ReadSmallFile(file, 8192, &text).ok) return false;
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) return false;  // cut short
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // The stamp is taken as written, even empty; the caller refuses an empty one.
    if (lines.size() != 4 || lines[0] != "orbiline-fonts 1" || lines[1].compare(0, 6, "stamp ") != 0) return false;
    *stamp = lines[1].substr(6);
    return ParseFace(lines[2], "caption", &faces->caption) && ParseFace(lines[3], "number", &faces->number);
}

void Remember(const std::string& file, const CaptionFaces& faces, const std::string& stamp) {
    const std::string folder = fileio::ParentOf(file);
    // When the folder cannot be made nothing is written, and the next run simply looks the faces
    // up again.
    if (!folder.empty() && !fileio::MakeDirectories(folder)) return;
    const std::string text = "orbiline-fonts 1\nstamp " + stamp + "\ncaption " + std::to_string(faces.caption.index) +
                             " " + faces.caption.file + "\nnumber " + std::to_string(faces.number.index) + " " +
                             faces.number.file + "\n";
    // The process id keeps two processes writing at once from sharing a temporary file; the rename
    // means a reader sees the old file or the whole new one.
    const std::string tmp = file + ".tmp." + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close is checked as well, as a write error can surface only there; on any failure the
    // temporary file is removed and the old choice stays.
    if (::close(fd) == 0 && written && ::rename(tmp.c_str(), file.c_str()) == 0) return;
    ::unlink(tmp.c_str());
}

}  // namespace

// With HOME=/h and no absolute XDG_CACHE_HOME this gives "/h/.cache/orbiline/fonts"; "" when
// neither is set.
std::string DefaultFontChoiceFile() {
    const std::string cache = XdgFolder("XDG_CACHE_HOME", ".cache");
    return cache.empty() ? "" : cache + "/orbiline/fonts";
}

void UseFontChoiceFile(const std::string& path) { g_choiceFile = path; }
const std::string& FontChoiceFile() { return g_choiceFile; }

// These variables point fontconfig at other configuration than the paths watched below, so no
// stamp is given and no choice is kept or trusted.
std::string FontStamp(const CaptionFaces& faces) {
    for (const char* v : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"})
        if (!Env(v).empty()) return "";
    uint64_t h = 0xCBF29CE484222325ull;
    // A different fontconfig library gives a different stamp.
    const int version = FcGetVersion();
    Mix(h, &version, sizeof version);
    const std::string home = Env("HOME");
    const std::string config = XdgFolder("XDG_CONFIG_HOME", ".config");
    const std::string cache = XdgFolder("XDG_CACHE_HOME", ".cache");
    const std::string data = XdgFolder("XDG_DATA_HOME", ".local/share");
    std::vector<std::string> watched = {faces.caption.file,     faces.number.file,
                                        "/etc/fonts",           "/etc/fonts/fonts.conf",
                                        "/etc/fonts/conf.d",    "/etc/fonts/local.conf",
                                        "/var/cache/fontconfig", "/usr/share/fonts",
                                        "/usr/local/share/fonts"};
    if (!config.empty()) {
        for (const char* p : {"/fontconfig", "/fontconfig/fonts.conf", "/fontconfig/conf.d"})
            watched.push_back(config + p);
    }
    if (!cache.empty()) watched.push_back(cache + "/fontconfig");
    if (!data.empty()) watched.push_back(data + "/fonts");
    if (!home.empty()) {
        for (const char* p : {"/.fonts.conf", "/.fonts.conf.d", "/.fonts", "/.fontconfig"}) watched.push_back(home + p);
    }
    for (const std::string& path : watched) MixStat(h, path);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016" PRIx64, h);
    return hex;
}

CaptionFaces ChooseCaptionFaces(const std::string& file, const std::function<CaptionFaces()>& lookup) {
    CaptionFaces faces;
    std::string stamp;
    // Each test must pass in order: a file, a readable choice, a non-empty stamp equal to a fresh
    // one, and both font files still present.
    if (!file.empty() && Recall(file, &faces, &stamp) && !stamp.empty() && stamp == FontStamp(faces) &&
        fileio::IsRegularFile(faces.caption.file) && fileio::IsRegularFile(faces.number.file))
        return faces;
    faces = lookup();
    // Only a lookup that found both faces is stored, so a failed one is retried on the next run.
    if (!file.empty() && !faces.caption.file.empty() && !faces.number.file.empty()) {
        const std::string fresh = FontStamp(faces);
        if (!fresh.empty()) Remember(file, faces, fresh);
    }
    return faces;
}

}  // namespace orbiline::media
