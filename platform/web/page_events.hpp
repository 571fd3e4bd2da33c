// The events the page queues for the game, one table for both sides: the build writes it
// out for the page's script as its EVENT object (platform/web/site.cmake), so the page
// pushes EVENT.KeyDown where the game reads kKeyDown. Each entry: name, number, and what
// the event's a, b and c carry.
#pragma once

#define ORB_PAGE_EVENTS(X)                                                                      \
    X(None, 0)      /* nothing: a wake-up */                                                    \
    X(KeyDown, 1)   /* key, repeat (by the page's key numbers, platform/input/page_keys.hpp) */ \
    X(KeyUp, 2)     /* key */                                                                   \
    X(Mute, 3)      /* a mute key or the page's sound button */                                 \
    X(FocusLost, 4) /* the tab hidden or the window left */                                     \
    X(PadButton, 5) /* pad, button, down */                                                     \
    X(PadStick, 6)  /* pad, axis, value */                                                      \
    X(PadGone, 7)   /* pad */                                                                   \
    X(MouseDown, 8) /* x, y in the image's pixels */                                            \
    X(MouseUp, 9)   /* x, y */
