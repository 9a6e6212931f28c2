#pragma once

// A record and a page as plain values, taken before a change so that the change can be
// undone: the texts copied (and wiped when the image goes, since they hold passwords), the
// icon handle (icons stay loaded for the run), the flags.

#include "document/record.h"
#include "document_core/schema.h"

#include <array>
#include <string>
#include <vector>

struct RecordImage {
    RecordImage() = default;
    RecordImage(const RecordImage&) = default;
    RecordImage& operator=(const RecordImage&) = default;
    RecordImage(RecordImage&&) = default;
    RecordImage& operator=(RecordImage&&) = default;
    ~RecordImage();

    // By FieldId, [FieldDescription] the description; a slot that held no text has `present`
    // false (a record without an icon file has no icon path).
    std::array<std::string, kFieldCount + 1> text;
    std::array<bool, kFieldCount + 1> present{};
    HPOINTER icon = NULLHANDLE;
    ULONG expiryCheck = 1;

    bool operator==(const RecordImage& other) const;
};

RecordImage ImageOf(const ContainerRecord& record);
// The record takes the image's texts (its own released), icon and expiry check.
void ApplyImage(ContainerRecord& record, const RecordImage& image);

// What a page holds besides its place in the notebook.
struct PageImage {
    std::string name;
    std::string description;
    std::string application;
    ColumnTable columns;
    bool populated = false;
    std::vector<RecordImage> records;
};
