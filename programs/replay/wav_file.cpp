#include "programs/replay/wav_file.hpp"

#include <sndfile.h>

namespace orbiline::wav {

bool Write(const std::string& path, const std::vector<int16_t>& samples, int sampleRate, std::string* error) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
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
