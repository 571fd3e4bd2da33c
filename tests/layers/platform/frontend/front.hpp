// The shared front end reaching into the window: refused.
#include "platform/sdl/screen.hpp"
