#pragma once

// What find looks at, the same in the window and in corvane-cli: the description, user, URL,
// serial number and memo of a record, never its password, letter case folded (FoldedFinder).

#include "base/casefold.h"
#include "document_core/schema.h"

#include <cstdint>

inline constexpr std::int32_t kSearchedFields[] = {FieldDescription, FieldUser, FieldURL,
                                                   FieldSerialNumber, FieldMemo};

// Whether a record of a data file's tree has the text in one of the searched fields, as the
// system reads them (an empty field reads "----").
bool ItemMatches(const TDOMNode* item, const FoldedFinder& find);
