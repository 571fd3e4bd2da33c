// Writing a sound track as a WAV file (16-bit PCM, mono), through libsndfile.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orbiline::wav {

// False with *error set when the file cannot be written.
bool Write(const std::string& path, const std::vector<int16_t>& samples, int sampleRate, std::string* error);
// Reads a mono 16-bit file back (the tests). False with *error set otherwise.
bool Read(const std::string& path, std::vector<int16_t>* samples, int* sampleRate, std::string* error);

}  // namespace orbiline::wav
