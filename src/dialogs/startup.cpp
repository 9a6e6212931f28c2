/*
 * Prepares what the dialogs need before the first one opens: the text buffers, the thirty-day step
 * and the date format. Each buffer is allocated only while its pointer is null, so a second call
 * keeps the buffers and their contents.
 */
#include "dialogs/startup.h"

#include "base/dates.h"
#include "dialogs/page.h"
#include "dialogs/record.h"
#include "dialogs/settings.h"
#include "dialogs/shared.h"

namespace {

// A text buffer added to RecordDialogData needs an entry here, or its pointer stays null.
constexpr char* RecordDialogData::*kRecordBuffers[] = {
    &RecordDialogData::icon,     &RecordDialogData::description, &RecordDialogData::user,
    &RecordDialogData::password, &RecordDialogData::URL,         &RecordDialogData::serial_number,
    &RecordDialogData::memo,     &RecordDialogData::last_update, &RecordDialogData::expiry_date,
};

void Allocate(char*& buffer) {
    if (buffer == nullptr) {
        buffer = dialogs::detail::AllocateDialogBuffer();
    }
}

} // namespace

void InitializeDialogs() {
    for (char* RecordDialogData::*buffer : kRecordBuffers) {
        Allocate(RecordExchange.*buffer);
    }
    Allocate(PageExchange.nameBuffer);
    Allocate(PageExchange.descriptionBuffer);
    Allocate(SettingsPathBuffer);
    ThirtyDayStep = EncodeDate(2006, 1, 31) - EncodeDate(2006, 1, 1);
    SetShortDateFormat("yyyy/mm/dd");
}
