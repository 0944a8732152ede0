#include "core/offline/box_offline_store.h"
#include "core/storage/file_secure_store.h"
#include "features/a/presentation/page.h"
