/*
 * Converts control geometry from container units to pixels and bumps revision counters so the
 * compositor can tell what changed. The caption, auto-size and picture setters each refit the
 * control before touching it. The window tracks a dirty box for its own surface, and a timer
 * restarts its schedule when it is enabled.
 */
#include "game/render/controls.hpp"

#include <algorithm>
#include <cmath>

namespace orbiline {

namespace {
int ToPx(int v, int units) {
    if (units == 1) return v;
    // Rounds half up: 22 units in a frame give floor(1.47 + 0.5) = 1 pixel, 23 give 2.
    return static_cast<int>(std::floor(static_cast<double>(v) / units + 0.5));
}
}  // namespace

int Control::LeftPx() const { return ToPx(Left, Units()); }
int Control::TopPx() const { return ToPx(Top, Units()); }
int Control::WidthPx() const { return ToPx(Width, Units()); }
int Control::HeightPx() const { return ToPx(Height, Units()); }

void Control::SetCaption(std::string text) {
    // The status captions are set every frame, mostly to what they already say: the
    // compositor need not hear of those.
    const bool same = text == caption_;
    const int width = Width, height = Height;
    caption_ = std::move(text);
    Fit();
    // Fit may change the size, so an unchanged caption still touches the control when its size
    // moved.
    if (!same || Width != width || Height != height) Touch();
}

void Control::SetAutoSize(bool on) {
    autoSize_ = on;
    Fit();
    Touch();
}

void Control::SetPicture(std::shared_ptr<const Image> picture) {
    picture_ = std::move(picture);
    Fit();
    Touch();
}

void Control::Fit() {
    if (!autoSize_) return;
    if (Kind == ControlKind::Label && Measurer) {
        TextSize s = Measurer->MeasureText(TextFont, caption_);
        // The measurement is in pixels and is scaled back to container units, so a 20-pixel label
        // inside a frame gets Width 300.
        Width = s.Width * Units();
        Height = s.Height * Units();
    } else if (Kind == ControlKind::PictureBox && picture_) {
        // The border lies inside the outer size, so it is added on both sides: a 100-pixel picture
        // with a sunken border gives 104.
        Width = picture_->Width() + 2 * BorderWidth();
        Height = picture_->Height() + 2 * BorderWidth();
    }
}

void Window::MarkOwn(int x, int y, int w, int h) {
    ++OwnRevision;
    // The revision is bumped even for an empty box, which stands for drawing anywhere.
    if (w <= 0 || h <= 0) return;
    if (OwnDirty.Empty()) {
        OwnDirty = PixelBox{x, y, x + w, y + h};
        return;
    }
    // Boxes merge into their bounding box: (10,10) 5x5 and then (0,12) 3x3 give X0 0, Y0 10, X1
    // 15, Y1 15.
    OwnDirty = PixelBox{std::min(OwnDirty.X0, x), std::min(OwnDirty.Y0, y), std::max(OwnDirty.X1, x + w),
                        std::max(OwnDirty.Y1, y + h)};
}

void Timer::SetEnabled(bool on) {
    // Only a change from disabled to enabled resets LastTick, so the first tick comes Interval ms
    // after enabling; enabling a timer that is already on keeps its schedule.
    if (on && !enabled_ && TimeSource) LastTick = TimeSource->NowMs();
    enabled_ = on;
}

}  // namespace orbiline
