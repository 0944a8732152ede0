#pragma once
#include "features/a/models/record.h"
#include "features/a/application/controller.h"
