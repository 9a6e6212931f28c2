#pragma once

// One registration routine per kind of resource, each in a source file of its own.
namespace resources::detail {

void RegisterPictureResources();
void RegisterMessageResources();
void RegisterStringResources();
void RegisterMenuBarResources();
void RegisterAcceleratorResources();
void RegisterContextMenuResources();
void RegisterDialogResources();
// Find, the generator, the password check (tooldialogs.cpp).
void RegisterToolResources();

} // namespace resources::detail
