/*
 * Runs every registration routine declared in parts.h in turn, so a routine added there takes
 * effect only once it is also called here.
 */
#include "resources/resources.h"

#include "resources/parts.h"

void RegisterApplicationResources() {
    resources::detail::RegisterPictureResources();
    resources::detail::RegisterMessageResources();
    resources::detail::RegisterStringResources();
    resources::detail::RegisterMenuBarResources();
    resources::detail::RegisterAcceleratorResources();
    resources::detail::RegisterContextMenuResources();
    resources::detail::RegisterDialogResources();
    resources::detail::RegisterToolResources();
}
