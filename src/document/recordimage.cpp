/*
 * Turns a container record into owned strings and flags and back. Both directions walk the same
 * fields, FieldIcon to kFieldCount, and the present flags carry a null slot through the round trip
 * as null.
 */
#include "document/recordimage.h"

#include "base/wipe.h"

RecordImage::~RecordImage() {
    for (std::string& t : text) {
        SecureWipe(t);
    }
}

bool RecordImage::operator==(const RecordImage& other) const {
    return text == other.text && present == other.present && icon == other.icon &&
           expiryCheck == other.expiryCheck;
}

RecordImage ImageOf(const ContainerRecord& record) {
    RecordImage image;
    for (std::int32_t field = FieldIcon; field <= kFieldCount; ++field) {
        const char* t = field == FieldDescription ? record.core.pszIcon : record.text[field];
        const auto at = static_cast<std::size_t>(field);
        image.present[at] = t != nullptr;
        image.text[at] = t != nullptr ? t : "";
    }
    image.icon = record.Icon();
    image.expiryCheck = record.expiryCheck;
    return image;
}

void ApplyImage(ContainerRecord& record, const RecordImage& image) {
    for (std::int32_t field = FieldIcon; field <= kFieldCount; ++field) {
        PSZ& slot = record.Text(field);
        // The slot owns its buffer, so the old text goes before the pointer is overwritten.
        ReleaseRecordText(slot);
        const auto at = static_cast<std::size_t>(field);
        slot = image.present[at] ? NewRecordText(image.text[at]) : nullptr;
    }
    record.SetIcon(image.icon != NULLHANDLE ? image.icon : DefaultRecordIcon());
    record.expiryCheck = image.expiryCheck;
    // The mask is shared and not part of the image, so it is set anew here.
    record.mask = const_cast<PSZ>(kPasswordMask);
}
