/*
 * Remembers fontconfig's caption faces in a small file, keyed by a digest of everything the choice
 * depends on. FontStamp hashes fontconfig's version and the stat fields of the face files and of
 * fontconfig's configuration, cache and font paths; ChooseCaptionFaces reuses the remembered faces
 * only while that digest still matches and both face files exist, otherwise it calls lookup and
 * stores the new answer. The file path is shared state, set by UseFontChoiceFile and read back by
 * FontChoiceFile.
 */
#include "platform/fonts/font_choice.hpp"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game/fileio/hash.hpp"
#include "game/fileio/paths.hpp"
#include "game/fileio/replace.hpp"
#include "game/fileio/small_file.hpp"

namespace orbiline::media {

namespace {

// Empty until UseFontChoiceFile sets it.
std::string g_choiceFile;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

void MixStat(fileio::Hash& h, const std::string& path) {
    // The path's terminating NUL is hashed too, so two paths cannot run together into the same
    // bytes.
    h.Bytes(path.data(), path.size() + 1);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // A path that cannot be stat'ed still adds a mark, so its appearing later changes the
        // digest.
        h.Bytes("-", 1);
        return;
    }
    // Device and inode tell a replaced file apart; size and both times change on any write.
    const int64_t fields[] = {
        static_cast<int64_t>(st.st_dev),          static_cast<int64_t>(st.st_ino),
        static_cast<int64_t>(st.st_size),         static_cast<int64_t>(st.st_mtim.tv_sec),
        static_cast<int64_t>(st.st_mtim.tv_nsec), static_cast<int64_t>(st.st_ctim.tv_sec),
        static_cast<int64_t>(st.st_ctim.tv_nsec)};
    h.Bytes(fields, sizeof fields);
}

// The remembered faces, when the file holds exactly what Remember writes.
bool Recall(const std::string& file, CaptionFaces* faces, std::string* stamp) {
    std::string text;
    return fileio::ReadFile(file, {kMaxFontChoiceBytes}, &text).ok && ParseFontChoice(text, faces, stamp);
}

// A failure, or a file lost in a crash, costs only the time of asking fontconfig again
// next run: the file is not flushed to disk, which would hold up the window's first map.
void Remember(const std::string& file, const std::string& text) {
    const std::string folder = fileio::ParentOf(file);
    if (!folder.empty() && !fileio::MakeDirectories(folder)) return;
    std::string error;
    // A failed write is not reported: the next run asks fontconfig again.
    fileio::ReplaceFileAtomically(file, text, &error, fileio::Flush::No);
}

}  // namespace

std::string DefaultFontChoiceFile() {
    const std::string cache = fileio::XdgFolder("XDG_CACHE_HOME", ".cache");
    return cache.empty() ? "" : cache + "/orbiline/fonts";
}

void UseFontChoiceFile(const std::string& path) { g_choiceFile = path; }
const std::string& FontChoiceFile() { return g_choiceFile; }

std::string FontStamp(const CaptionFaces& faces) {
    // With fontconfig pointed at other configuration these paths are not the ones it reads, so the
    // empty stamp keeps any choice from being remembered or reused.
    for (const char* v : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"})
        if (!Env(v).empty()) return "";
    fileio::Hash h;
    const int version = FcGetVersion();
    h.Bytes(&version, sizeof version);
    const std::string home = Env("HOME");
    const std::string config = fileio::XdgFolder("XDG_CONFIG_HOME", ".config");
    const std::string cache = fileio::XdgFolder("XDG_CACHE_HOME", ".cache");
    const std::string data = fileio::XdgFolder("XDG_DATA_HOME", ".local/share");
    std::vector<std::string> watched = {
        faces.caption.file,      faces.number.file,   "/etc/fonts",
        "/etc/fonts/fonts.conf", "/etc/fonts/conf.d", "/etc/fonts/local.conf",
        "/var/cache/fontconfig", "/usr/share/fonts",  "/usr/local/share/fonts"};
    if (!config.empty()) {
        for (const char* p : {"/fontconfig", "/fontconfig/fonts.conf", "/fontconfig/conf.d"})
            watched.push_back(config + p);
    }
    if (!cache.empty()) watched.push_back(cache + "/fontconfig");
    if (!data.empty()) watched.push_back(data + "/fonts");
    if (!home.empty()) {
        for (const char* p : {"/.fonts.conf", "/.fonts.conf.d", "/.fonts", "/.fontconfig"})
            watched.push_back(home + p);
    }
    for (const std::string& path : watched) MixStat(h, path);
    // Sixteen hex digits and the terminator.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016" PRIx64, h.Value());
    return hex;
}

CaptionFaces ChooseCaptionFaces(const std::string& file, const std::function<CaptionFaces()>& lookup) {
    CaptionFaces faces;
    std::string stamp;
    // An empty recalled stamp never matches, and a face file gone since it was remembered sends
    // the choice back to lookup.
    if (!file.empty() && Recall(file, &faces, &stamp) && !stamp.empty() && stamp == FontStamp(faces) &&
        fileio::IsRegularFile(faces.caption.file) && fileio::IsRegularFile(faces.number.file))
        return faces;
    faces = lookup();
    // Only an answer naming both face files, under a non-empty stamp, is remembered.
    if (!file.empty() && !faces.caption.file.empty() && !faces.number.file.empty()) {
        const std::string fresh = FontStamp(faces);
        if (!fresh.empty()) Remember(file, FormatFontChoice(faces, fresh));
    }
    return faces;
}

}  // namespace orbiline::media
