#include "pm/resources.h"
#include "resources/message_ids.h"
#include "resources/parts.h"

void RegisterMessageResources() {
    RegisterMessageResource(IDMSG_INVALID_OPEN_NAME,
                            "Invalid file name! Use a different file name");
    RegisterMessageResource(IDMSG_SAVED_AS_WORKFILE,
                            "Invalid file name! File has been saved as 'WORKFILE'");
    RegisterMessageResource(IDMSG_OVERWRITE, "A file by that name exists! Overwrite?");
    RegisterMessageResource(IDMSG_ENTER_NEW_NAME, "Enter new name.");
    RegisterMessageResource(IDMSG_SAVE_CHANGES, "Do you want to save this file?");
    RegisterMessageResource(IDMSG_SAVE_BEFORE_LOCK, "Save changes before locking?");
    RegisterMessageResource(IDMSG_CANNOT_LOCK,
                            "Only an encrypted document can be locked: save it under a .crp name "
                            "first.");
}
