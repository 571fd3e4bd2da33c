#include "programs/replay/wav_file.hpp"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "game/fileio/replace.hpp"

namespace orbiline::wav {

namespace {

// libsndfile writing into memory: the file on disk is then written as every other file.
struct Memory {
    std::string bytes;
    sf_count_t at = 0;
};

sf_count_t Length(void* m) { return static_cast<sf_count_t>(static_cast<Memory*>(m)->bytes.size()); }
sf_count_t Seek(sf_count_t offset, int whence, void* m) {
    Memory& mem = *static_cast<Memory*>(m);
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? mem.at : Length(m);
    mem.at = std::max<sf_count_t>(0, base + offset);
    return mem.at;
}
sf_count_t ReadNone(void*, sf_count_t, void*) { return 0; }
sf_count_t Put(const void* data, sf_count_t count, void* m) {
    Memory& mem = *static_cast<Memory*>(m);
    const size_t at = static_cast<size_t>(mem.at), n = static_cast<size_t>(count);
    if (mem.bytes.size() < at + n) mem.bytes.resize(at + n);
    std::memcpy(mem.bytes.data() + at, data, n);
    mem.at += count;
    return count;
}
sf_count_t Tell(void* m) { return static_cast<Memory*>(m)->at; }

}  // namespace

bool Write(const std::string& path, const std::vector<int16_t>& samples, int sampleRate, std::string* error) {
    // Only a regular file (or a new name) is replaced; a link at the name is replaced, never
    // followed. A FIFO or a device would block or take a file's place: refused.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        *error = "cannot write " + path + ": " +
                 (S_ISFIFO(st.st_mode) ? "is a FIFO" : "is not a regular file") +
                 "; the sound track is written to a file";
        return false;
    }
    SF_VIRTUAL_IO io{Length, Seek, ReadNone, Put, Tell};
    Memory memory;
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    if (!file) {
        *error = "cannot write " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    // No PEAK chunk: it holds the time of writing, and the same demo must give the same bytes.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    const sf_count_t n = static_cast<sf_count_t>(samples.size());
    const bool written = sf_write_short(file, samples.data(), n) == n;
    const std::string why = written ? "" : sf_strerror(file);
    if (sf_close(file) != 0 || !written) {
        *error = "cannot write " + path + (why.empty() ? "" : ": " + why);
        return false;
    }
    // A whole file or none: a temporary beside it, renamed over it once written and synced.
    if (!fileio::ReplaceFileAtomically(path, memory.bytes, error)) {
        *error = "cannot write " + path + ": " + *error;
        return false;
    }
    return true;
}
bool Read(const std::string& path, std::vector<int16_t>* samples, int* sampleRate, std::string* error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        *error = "cannot read " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    bool ok = info.channels == 1 && (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
    if (ok) {
        samples->resize(static_cast<size_t>(info.frames));
        ok = sf_read_short(file, samples->data(), info.frames) == info.frames;
        *sampleRate = info.samplerate;
    }
    sf_close(file);
    if (!ok) *error = path + " is not a whole 16-bit mono WAV file";
    return ok;
}

}  // namespace orbiline::wav
