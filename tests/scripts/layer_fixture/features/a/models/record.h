#pragma once
#include "core/offline/offline_store.h"
#include "features/b/models/other.h"
#include "features/a/data/repository.h"
