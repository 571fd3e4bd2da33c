// A backend that reaches into the replay: the layers test expects it refused.
#include "app/replay/replay.hpp"
