#include "glider/HeightAboveGround.hpp"
