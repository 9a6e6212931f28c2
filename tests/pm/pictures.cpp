/*
 * Binds the test picture ids to SVG files in Qt's resource system.
 */
#include "pictures.h"

#include "pm/resources.h"

void RegisterTestPictures() {
    RegisterBitmapResource(kRedBitmap, ":/test/red32.svg");
    RegisterBitmapResource(kBlueBitmap, ":/test/blue16x24.svg");
    RegisterPointerResource(kRedPointer, ":/test/red32.svg");
}
