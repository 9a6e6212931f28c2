/*
 * Fills the message table with one call for each id of message_ids.h, so a new message needs a
 * constant there and a call here. StartApplication has this done before it creates the main
 * window.
 */
#include "pm/resources.h"
#include "resources/message_ids.h"
#include "resources/parts.h"

void resources::detail::RegisterMessageResources() {
    // message_ids.h quotes this text and the next four beside their ids, so a change of wording
    // belongs in both places.
    RegisterMessageResource(IDMSG_INVALID_OPEN_NAME,
                            "Invalid file name! Use a different file name");
    RegisterMessageResource(IDMSG_SAVED_AS_WORKFILE,
                            "Invalid file name! File has been saved as 'WORKFILE'");
    RegisterMessageResource(IDMSG_OVERWRITE, "A file by that name exists! Overwrite?");
    RegisterMessageResource(IDMSG_ENTER_NEW_NAME, "Enter new name.");
    RegisterMessageResource(IDMSG_SAVE_CHANGES, "Do you want to save this file?");
    // Adjacent literals join into one string, so each piece but the last ends in a blank; without
    // it "guessing." and "Upgrade" would run together.
    RegisterMessageResource(IDMSG_UPGRADE_ENVELOPE,
                            "This file uses the old encryption, which is weak against guessing. "
                            "Upgrade it to strong encryption? Older programs will not be able to "
                            "open the upgraded file.");
    RegisterMessageResource(IDMSG_NOT_A_DATA_FILE, "The file is not a Corvane data file.");
    RegisterMessageResource(IDMSG_XML_NOT_DATA_FILE,
                            "The file is XML, but not a Corvane data file.");
    RegisterMessageResource(IDMSG_IMPORT_ENCIPHERED,
                            "The file is encrypted. Import reads plain data files only: open it "
                            "with its pass phrase instead.");
    // Worded as a question: it rules out two formats and leaves the third to the user's answer.
    RegisterMessageResource(IDMSG_OFFER_LEGACY_READ,
                            "The file is neither plain XML nor strongly encrypted. Read it as a "
                            "file encrypted the old way (a .crp file, or a backup of one)?");
    RegisterMessageResource(IDMSG_NO_PLAIN_UNDER_CRP,
                            "The document has no pass phrase, and a file whose name ends in .crp "
                            "is always encrypted: nothing was saved. Choose a pass phrase with "
                            "Save as.");
    RegisterMessageResource(IDMSG_SAVE_BEFORE_LOCK, "Save changes before locking?");
    // The locked window asks for the file's pass phrase (IDS_LOCKED_PROMPT), and a plain document
    // has none.
    RegisterMessageResource(IDMSG_CANNOT_LOCK,
                            "Only an encrypted document can be locked: save it under a .crp name "
                            "first.");
}
