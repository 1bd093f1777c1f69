#include "input/SliderEventManager.hpp"
