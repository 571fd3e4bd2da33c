#include <SDL2/SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/fonts/fonts.hpp"

namespace orbiline::media {

namespace {

// A font file read with positioned reads: the font library reads a few thousand small
// pieces at start-up, and a buffered file stream turns each into a seek and a read.
// (Mapping the file instead would count every page the library touches as ours.)
// Most of its reads are two bytes long and fall in a few places of the file (lookups in
// the face's tables): they are served from the last few 4 KB blocks read.
constexpr size_t kFontBlock = 4096;
constexpr int kFontBlocks = 8;

struct FontBlock {
    Sint64 start = -1;
    size_t length = 0;
    uint64_t lastUse = 0;
    char bytes[kFontBlock];
};

struct PositionedFileData {
    PositionedFileData(int f, Sint64 s) : fd(f), size(s) {}
    int fd;
    Sint64 size;
    Sint64 pos = 0;
    uint64_t uses = 0;
    FontBlock blocks[kFontBlocks];

    // The block holding `at`, read in place of the least recently used one when needed.
    const FontBlock* BlockAt(Sint64 at) {
        FontBlock* oldest = &blocks[0];
        for (FontBlock& b : blocks) {
            if (at >= b.start && at < b.start + static_cast<Sint64>(b.length)) {
                b.lastUse = ++uses;
                return &b;
            }
            if (b.lastUse < oldest->lastUse) oldest = &b;
        }
        oldest->start = at - at % static_cast<Sint64>(kFontBlock);
        const ssize_t n = pread(fd, oldest->bytes, kFontBlock, oldest->start);
        oldest->length = n > 0 ? static_cast<size_t>(n) : 0;
        oldest->lastUse = ++uses;
        return at < oldest->start + static_cast<Sint64>(oldest->length) ? oldest : nullptr;
    }
};

PositionedFileData& DataOf(SDL_RWops* rw) {
    return *static_cast<PositionedFileData*>(rw->hidden.unknown.data1);
}

Sint64 PfSize(SDL_RWops* rw) { return DataOf(rw).size; }

Sint64 PfSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    PositionedFileData& d = DataOf(rw);
    const Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? d.pos : d.size;
    if (base + offset < 0) return SDL_SetError("seek before the start of the font file");
    return d.pos = base + offset;
}

size_t PfRead(SDL_RWops* rw, void* out, size_t size, size_t count) {
    PositionedFileData& d = DataOf(rw);
    if (size == 0 || count == 0) return 0;
    const size_t want = size * count;
    char* to = static_cast<char*>(out);
    size_t got = 0;
    while (got < want) {
        const Sint64 at = d.pos + static_cast<Sint64>(got);
        if (want - got >= kFontBlock) {  // a whole table: straight into place
            const ssize_t n = pread(d.fd, to + got, want - got, at);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
            continue;
        }
        const FontBlock* block = d.BlockAt(at);
        if (!block) break;  // the end of the file, or a failed read
        const size_t offset = static_cast<size_t>(at - block->start);
        const size_t take = std::min(want - got, block->length - offset);
        std::memcpy(to + got, block->bytes + offset, take);
        got += take;
    }
    d.pos += static_cast<Sint64>(got);
    return got / size;
}

size_t PfWrite(SDL_RWops*, const void*, size_t, size_t) { return 0; }

int PfClose(SDL_RWops* rw) {
    auto* d = static_cast<PositionedFileData*>(rw->hidden.unknown.data1);
    close(d->fd);
    delete d;
    SDL_FreeRW(rw);
    return 0;
}

}  // namespace

SDL_RWops* PositionedFile(const std::string& file) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    SDL_RWops* rw = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? SDL_AllocRW() : nullptr;
    if (!rw) {
        if (fd >= 0) close(fd);
        return SDL_RWFromFile(file.c_str(), "rb");
    }
    rw->size = PfSize;
    rw->seek = PfSeek;
    rw->read = PfRead;
    rw->write = PfWrite;
    rw->close = PfClose;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = new PositionedFileData(fd, static_cast<Sint64>(st.st_size));
    return rw;
}

}  // namespace orbiline::media
