// The page's side of the web display, in platform/web/library_*.js (one script a job). The functions
// marked "waits" pause the program until the page resumes it.
#pragma once
#include <cstdint>

extern "C" {
// Shows w x h pixels (0x00RRGGBB) in the page's canvas; only those in [x0, x1) x [y0, y1)
// changed since the last call (all of them on the first call and after a resize).
// Converted to the canvas's byte order in platform/web/canvas_pixels.cpp.
void orb_present(const uint32_t* pixels, int w, int h, int x0, int y0, int x1, int y1);
// Takes the next page event into out[0..3] (WebDisplay::Event); 0 when none is waiting.
int orb_next_event(int* out);
// Waits: until an event arrives or ms pass (ms < 0: no limit).
void orb_wait(int ms);
// Waits: ms milliseconds.
void orb_sleep(int ms);
// Waits: shows the message box of the page (before the game has a picture) until Enter
// or a click closes it.
void orb_msgbox(const char* utf8);
// Tells the page that the game's box with this text is drawn in the image, its OK button
// at [x0, x1) x [y0, y1) (null: closed).
void orb_box_shown(const char* utf8, int x0, int y0, int x1, int y1);
// Caption metrics in pixels: out[0] width, out[1] height, out[2] ascent.
void orb_text_measure(double px, int bold, int italic, int number, const char* utf8, int* out);
// Draws the caption white at (0, ascent) in a w x h box; its coverage goes to alpha[w * h].
void orb_text_draw(double px, int bold, int italic, int number, const char* utf8, int w, int h, int ascent,
                   uint8_t* alpha);
// Waits: decodes a picture; width << 16 | height, 0 when it cannot be decoded.
int orb_picture_decode(const void* bytes, int length);
// Copies the picture just decoded as 0x00RRGGBB pixels.
void orb_picture_take(uint32_t* out);
// Waits: fills the save folder from what the browser keeps; 0 when it keeps nothing.
int orb_store_open(const char* folder);
// Waits: writes what changed in the save folder to the browser, and lets go of the save lock.
void orb_store_persist();
// Waits: takes the save lock, then reads `name` afresh from what the browser keeps.
void orb_store_lock(const char* name);
// Writes the save folder's file `name` to the browser when it changed (without waiting).
void orb_store_keep(const char* name);
// The page's keys, as platform/input/page_keys.hpp's PageKeyScript gives them.
void orb_keys(const char* script);
// The keys of the player's choosing, for the page's line of key help.
void orb_key_help(const char* text);
// Tells the page that the game has ended with this status.
void orb_ended(int status);
}
