#include "document/messages.h"

#include "pm/resources.h"

namespace {

constexpr ULONG kFirst = IDMSG_INVALID_OPEN_NAME;
constexpr ULONG kLast = IDMSG_SAVE_CHANGES;

char texts[kLast - kFirst + 1][kMessageBufferSize];

} // namespace

void LoadDocumentMessages(HAB hab) {
    for (ULONG id = kFirst; id <= kLast; ++id) {
        WinLoadMessage(hab, NULLHANDLE, id, kMessageBufferSize, texts[id - kFirst]);
    }
}

const char* DocumentMessage(ULONG id) {
    return id >= kFirst && id <= kLast ? texts[id - kFirst] : "";
}
