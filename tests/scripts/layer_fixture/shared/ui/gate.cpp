#include "core/localization/texts.h"
#include "features/a/models/record.h"
#include "features/a/presentation/page.h"
#include "shared/ui/theme/colors.h"
