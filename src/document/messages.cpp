/*
 * Copies two separate id ranges of the message table into static buffers, then answers every
 * lookup from those buffers without going back to the table. Static storage starts zeroed, so an
 * entry that has not been loaded reads as an empty text.
 */
#include "document/messages.h"

#include "pm/resources.h"

namespace {

constexpr ULONG kFirst = IDMSG_INVALID_OPEN_NAME;
constexpr ULONG kLast = IDMSG_SAVE_CHANGES;
constexpr ULONG kEnvelopeFirst = IDMSG_UPGRADE_ENVELOPE;
constexpr ULONG kEnvelopeLast = IDMSG_NO_PLAIN_UNDER_CRP;
// The texts about encryption are sentences, longer than the first five.
constexpr LONG kEnvelopeBufferSize = 512;

char texts[kLast - kFirst + 1][kMessageBufferSize];
char envelopeTexts[kEnvelopeLast - kEnvelopeFirst + 1][kEnvelopeBufferSize];

} // namespace

void LoadDocumentMessages(HAB hab) {
    for (ULONG id = kFirst; id <= kLast; ++id) {
        WinLoadMessage(hab, NULLHANDLE, id, kMessageBufferSize, texts[id - kFirst]);
    }
    for (ULONG id = kEnvelopeFirst; id <= kEnvelopeLast; ++id) {
        WinLoadMessage(hab, NULLHANDLE, id, kEnvelopeBufferSize,
                       envelopeTexts[id - kEnvelopeFirst]);
    }
}

// The pointer stays valid for the whole run. Id kFirst + 2 gives texts[2].
const char* DocumentMessage(ULONG id) {
    if (id >= kEnvelopeFirst && id <= kEnvelopeLast) {
        return envelopeTexts[id - kEnvelopeFirst];
    }
    return id >= kFirst && id <= kLast ? texts[id - kFirst] : "";
}
