#pragma once
#include "features/a/application/controller.h"
#include "features/a/models/record.h"
