// A backend that reaches into the replay: the layers test expects it refused.
#include "replay/replay.hpp"
