#include "features/a/presentation/page.h"
#include "features/b/application/service.h"
#include "features/c/models/thing.h"
