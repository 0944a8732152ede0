#include "core/localization/texts.h"
#include "shared/ui/theme/colors.h"
#include "features/a/presentation/page.h"
#include "features/a/models/record.h"
