/*
 * Settles how a data file must be read before the page manager loads it: probes the content,
 * decides whether it counts as encrypted, puts the needed questions to the user, then passes on
 * the name, the encryption flag and the pass phrase. A refusal at either prompt returns before the
 * page manager is asked to open anything.
 */
#include "shell/openflow.h"

#include "base/exception.h"
#include "base/text.h"
#include "base/wipe.h"
#include "dialogs/passphrase.h"
#include "document/messages.h"
#include "document/pagemanager.h"
#include "document_core/datafile.h"
#include "pm/dialogs.h"
#include "shell/application.h"
#include "shell/layouts.h"

bool OpenDataFile(const std::string& name) {
    CvPageManegerClass& pm = PageManager();
    FileContent content = FileContent::Other;
    bool readable = true;
    try {
        content = ProbeDataFile(name);
    } catch (const EFOpenError&) {
        readable = false; // the read below says why
    }
    bool encrypted = content == FileContent::Strong || IsEncryptedFileName(name);
    if (readable && !encrypted && content == FileContent::Other) {
        if (WinMessageBox(HWND_DESKTOP, NULLHANDLE, DocumentMessage(IDMSG_OFFER_LEGACY_READ),
                          "Warning Message", 0, MB_YESNO | MB_ICONQUESTION) != MBID_YES) {
            return false;
        }
        encrypted = true;
    }
    if (!encrypted) {
        return pm.OpenFile(name, false, std::string(), &PageLayout);
    }
    std::string passPhrase;
    if (!AskPassPhrase(MainFrame(), name, passPhrase)) {
        return false;
    }
    // The call to itself goes one level deep at most: the second call gets a name ending in
    // ".xml", so an empty pass phrase there goes to OpenFile.
    const bool opened = passPhrase.empty() && IsEncryptedFileName(name)
                            ? OpenDataFile(ChangeFileExt(name, ".xml"))
                            : pm.OpenFile(name, true, passPhrase, &PageLayout);
    SecureWipe(passPhrase);
    return opened;
}
