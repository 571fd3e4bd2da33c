// Which parts of the client area the next composition can change, and whether anything
// shown changed at all.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/fileio/hash.hpp"
#include "platform/compose/compose.hpp"

namespace orbiline::media {

namespace {
// Everything about the control itself (not its children) that its pixels depend on, but
// for its revision and its picture.
uint64_t LookOf(const Control& c) {
    fileio::Hash h;
    for (uint64_t v :
         {uint64_t(uint32_t(c.LeftPx())), uint64_t(uint32_t(c.TopPx())), uint64_t(uint32_t(c.WidthPx())),
          uint64_t(uint32_t(c.HeightPx())),
          uint64_t{c.BackTransparent} | uint64_t{c.CenterText} << 1 | uint64_t{c.SunkenBorder} << 2 |
              uint64_t{c.TextFont.Bold} << 3 | uint64_t{c.TextFont.Italic} << 4,
          uint64_t{c.BackColor} << 32 | c.ForeColor, uint64_t{c.FillColor},
          uint64_t(std::llround(c.TextFont.SizePt * 4))})
        h.Word(v);
    return h.Value();
}

uint64_t StateOf(const Control& c, uint64_t look) {
    fileio::Hash h;
    for (uint64_t v : {look, uint64_t{c.Revision}, uint64_t(reinterpret_cast<uintptr_t>(c.Picture().get()))})
        h.Word(v);
    return h.Value();
}

// Differences closer than this on a row are redrawn as one, and runs are widened by
// kMargin on every side so that those of one spot join up across rows.
constexpr int kJoin = 8;
constexpr int kMargin = 2;

// The runs of pixels, one row high, in which two pictures differ (none when they do not),
// when that is cheap to tell: both indexed, of one size and one palette (the title's two
// pictures, which differ in a few sparkles).
bool DifferingRuns(const Image& a, const Image& b, std::vector<PixelBox>* runs) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || !a.Indexed() || !b.Indexed() ||
        a.Palette() != b.Palette())
        return false;
    const int w = a.Width();
    for (int y = 0; y < a.Height(); ++y) {
        const uint8_t *ra = a.IndexRow(y), *rb = b.IndexRow(y);
        if (std::memcmp(ra, rb, static_cast<size_t>(w)) == 0) continue;
        int start = -1, end = -1;
        auto push = [&](int x0, int x1) {
            runs->push_back(PixelBox{std::max(0, x0 - kMargin), std::max(0, y - kMargin),
                                     std::min(w, x1 + kMargin), std::min(a.Height(), y + 1 + kMargin)});
        };
        auto mark = [&](int x) {
            if (start >= 0 && x - end < kJoin) {
                end = x + 1;
                return;
            }
            if (start >= 0) push(start, end);
            start = x;
            end = x + 1;
        };
        int x = 0;
        for (; x + 8 <= w; x += 8) {  // eight at a time: most of a row is alike
            uint64_t va, vb;
            std::memcpy(&va, ra + x, 8);
            std::memcpy(&vb, rb + x, 8);
            if (va == vb) continue;
            for (int k = 0; k < 8; ++k)
                if (ra[x + k] != rb[x + k]) mark(x + k);
        }
        for (; x < w; ++x)
            if (ra[x] != rb[x]) mark(x);
        push(start, end);
    }
    return true;
}

bool SameBox(const PixelBox& a, const PixelBox& b) {
    return a.X0 == b.X0 && a.Y0 == b.Y0 && a.X1 == b.X1 && a.Y1 == b.Y1;
}
}  // namespace

// A picture box that stayed as it was but for its picture, now another of the same size and
// palette: runs gets where the two pictures differ.
bool ChangeTracker::OnlyPictureDiffers(const Shown& before, const Shown& now, std::vector<PixelBox>* runs) {
    if (now.control->Kind != ControlKind::PictureBox || before.canvas || now.canvas) return false;
    if (before.look != now.look || !SameBox(before.box, now.box)) return false;
    if (!before.picture || !now.picture || before.picture == now.picture) return false;
    return DifferingRuns(*before.picture, *now.picture, runs);
}

void ChangeTracker::Walk(const Control& c, int ox, int oy, std::vector<Shown>& out) {
    if (!c.Visible) return;
    const int x = ox + c.LeftPx(), y = oy + c.TopPx();
    const uint64_t look = LookOf(c);
    out.push_back(Shown{&c, StateOf(c, look), look,
                        PixelBox{x, y, x + std::max(0, c.WidthPx()), y + std::max(0, c.HeightPx())},
                        !c.Canvas.Empty(), c.Picture()});
    // Only frames and picture boxes draw their children.
    if (c.Kind != ControlKind::Frame && c.Kind != ControlKind::PictureBox) return;
    const int b = c.Kind == ControlKind::PictureBox ? c.BorderWidth() : 0;
    for (const Control* child : c.Children) Walk(*child, x + b, y + b, out);
}

namespace {
bool Touching(const PixelBox& a, const PixelBox& b) {
    return a.X0 <= b.X1 && b.X0 <= a.X1 && a.Y0 <= b.Y1 && b.Y0 <= a.Y1;
}
PixelBox Union(const PixelBox& a, const PixelBox& b) {
    return PixelBox{std::min(a.X0, b.X0), std::min(a.Y0, b.Y0), std::max(a.X1, b.X1), std::max(a.Y1, b.Y1)};
}
// Past this many separate boxes, one box around them all costs less to keep track of.
constexpr size_t kMaxAreas = 6;
}  // namespace

size_t ChangeTracker::WalkWindow(const Window& window, std::vector<Shown>& out) {
    out.clear();
    const size_t first = CoverIndex(window);
    for (size_t i = first; i < window.Controls.size(); ++i) Walk(*window.Controls[i], 0, 0, out);
    return first;
}

uint64_t ChangeTracker::Digest(const Window& window, size_t first, const std::vector<Shown>& shown) {
    fileio::Hash h;
    h.Word(first);
    h.Word(uint64_t(uint32_t(window.ClientWidth)) << 32 | uint32_t(window.ClientHeight));
    // The window's own surface shows only when nothing covers it.
    h.Word(first == 0 ? window.OwnRevision : 0);
    for (const Shown& s : shown) {
        h.Word(uint64_t(reinterpret_cast<uintptr_t>(s.control)));
        h.Word(s.state);
        h.Word(uint64_t(uint32_t(s.box.X0)) << 32 | uint32_t(s.box.Y0));
        h.Word(uint64_t(uint32_t(s.box.X1)) << 32 | uint32_t(s.box.Y1));
    }
    return h.Value();
}

bool ChangeTracker::Changed(const Window& window) const {
    if (!known_) return true;
    const size_t first = WalkWindow(window, scratch_);
    return Digest(window, first, scratch_) != digest_;
}

std::vector<PixelBox> ChangeTracker::ChangedAreas(Window& window) {
    const PixelBox client{0, 0, window.ClientWidth, window.ClientHeight};
    std::vector<Shown> now;
    now.reserve(shown_.size());
    const size_t first = WalkWindow(window, now);
    // The window's own surface shows when nothing covers it; drawn on without saying where,
    // it counts as changed everywhere.
    const bool ownDrawn = first == 0 && window.OwnRevision != ownRevision_;
    const bool sameLayers = known_ && first == first_ && now.size() == shown_.size() &&
                            window.ClientWidth == width_ && window.ClientHeight == height_ &&
                            (!ownDrawn || !window.OwnDirty.Empty());
    std::vector<PixelBox> areas;
    auto add = [&](PixelBox r) {
        r = PixelBox{std::max(r.X0, 0), std::max(r.Y0, 0), std::min(r.X1, client.X1),
                     std::min(r.Y1, client.Y1)};
        if (r.Empty()) return;
        // Merged with every box it touches, until it touches none.
        for (size_t i = 0; i < areas.size();) {
            if (Touching(areas[i], r)) {
                r = Union(areas[i], r);
                areas.erase(areas.begin() + static_cast<long>(i));
                i = 0;
            } else {
                ++i;
            }
        }
        areas.push_back(r);
    };
    bool whole = !sameLayers;
    std::vector<PixelBox> runs;
    if (!whole) {
        if (ownDrawn)
            add(PixelBox{window.OwnDirty.X0, window.OwnDirty.Y0, window.OwnDirty.X1, window.OwnDirty.Y1});
        for (size_t i = 0; i < now.size() && !whole; ++i) {
            const Shown &a = shown_[i], &b = now[i];
            if (a.control != b.control) {
                whole = true;
            } else if (a.state != b.state || b.canvas  // a canvas is drawn on without telling anyone
                       || !SameBox(a.box, b.box)) {
                runs.clear();
                if (OnlyPictureDiffers(a, b, &runs)) {
                    // Only the picture changed: where it differs from the last one.
                    const int inset = b.control->BorderWidth();
                    const int ox = b.box.X0 + inset, oy = b.box.Y0 + inset;
                    for (const PixelBox& r : runs)
                        add(PixelBox{ox + r.X0, oy + r.Y0, std::min(ox + r.X1, b.box.X1 - inset),
                                     std::min(oy + r.Y1, b.box.Y1 - inset)});
                } else {
                    add(a.box);
                    add(b.box);
                }
            }
        }
    }
    if (whole) areas.assign(1, client);
    if (areas.size() > kMaxAreas) {
        PixelBox all = areas[0];
        for (const PixelBox& r : areas) all = Union(all, r);
        areas.assign(1, all);
    }
    digest_ = Digest(window, first, now);
    shown_ = std::move(now);
    known_ = true;
    first_ = first;
    width_ = window.ClientWidth;
    height_ = window.ClientHeight;
    ownRevision_ = window.OwnRevision;
    window.OwnDirty = PixelBox{};
    return areas;
}

}  // namespace orbiline::media
