#include "app/tarvelo_pos_app.h"
#include "core/offline/box_offline_store.h"
#include "core/offline/offline_store.h"
#include "core/storage/file_secure_store.h"
#include "shared/ui/widgets/button.h"
#include <QLabel>
