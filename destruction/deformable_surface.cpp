#include "destruction/deformable_surface.h"
