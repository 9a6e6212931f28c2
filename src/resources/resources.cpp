#include "resources/resources.h"

#include "resources/parts.h"

void RegisterApplicationResources() {
    RegisterPictureResources();
    RegisterMessageResources();
    RegisterStringResources();
    RegisterMenuBarResources();
    RegisterAcceleratorResources();
    RegisterContextMenuResources();
    RegisterDialogResources();
    RegisterToolResources();
}
