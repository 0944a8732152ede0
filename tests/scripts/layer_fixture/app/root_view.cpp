#include "core/offline/box/box.h"
#include "core/storage/atomic_file.h"
