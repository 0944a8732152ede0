#pragma once
#include "core/offline/offline_store.h"
#include "features/a/data/repository.h"
#include "features/b/models/other.h"
