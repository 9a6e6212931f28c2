/*
 * Turns a page's column table into the flags, titles and record offsets of the container's linked
 * detail columns. DescribeColumns assigns flData afresh for each position before adding to it, so
 * the same code serves newly allocated columns and a later rewrite. ColumnAt walks the same links,
 * and ApplySplit uses it to find the left pane's last column. ContainerClass copies
 * DefaultColumnTable when constructed.
 */
#include "document/columns.h"

#include "document/record.h"

ColumnTable DefaultColumnTable = NaturalColumnTable();

void StartDocumentModel() {
    DefaultColumnTable = NaturalColumnTable();
}

void DescribeColumns(PFIELDINFO first, const ColumnTable& table, LockState mode) {
    PFIELDINFO column = first;
    for (std::int32_t position = 1; position <= kFieldCount && column != nullptr; ++position) {
        const ColumnSlot& slot = table.At(position);
        // The fixed columns always show their own field, whatever a table says.
        const std::int32_t field = position <= FieldDescription ? position : slot.fieldId;
        column->flTitle = CFA_STRING | CFA_LEFT | CFA_FITITLEREADONLY;
        column->pTitleData = const_cast<char*>(ColumnTitles[field]);
        column->offStruct = static_cast<ULONG>(FieldOffset(field));
        if (position == 1) {
            column->flData = CFA_BITMAPORICON | CFA_LEFT | CFA_SEPARATOR | CFA_HORZSEPARATOR;
        } else if (position == 2) {
            column->flData = CFA_STRING | CFA_LEFT | CFA_HORZSEPARATOR;
        } else {
            column->flData = CFA_STRING | CFA_LEFT | CFA_SEPARATOR | CFA_HORZSEPARATOR;
            if (field > FieldMemo) {
                column->flData |= CFA_FIREADONLY;
            }
            // The table's visible flag counts only from position 3 on; the icon and description
            // columns cannot be hidden.
            if (slot.visible == 0) {
                column->flData |= CFA_INVISIBLE;
            }
            if (field == FieldPassword && mode == LockHide) {
                // The cell now reads the record's mask pointer, which points at the shared
                // constant kPasswordMask, so in-place editing must be off.
                column->offStruct = static_cast<ULONG>(kMaskOffset);
                column->flData |= CFA_FIREADONLY;
            } else if (field == FieldPassword && mode == LockNoDisp) {
                column->flData |= CFA_INVISIBLE;
            }
        }
        column = column->pNextFieldInfo;
    }
}

PFIELDINFO ColumnAt(PFIELDINFO first, std::int32_t position) {
    PFIELDINFO column = first;
    // Position 3 takes two steps; a list that ends sooner gives null.
    for (std::int32_t p = 1; p < position && column != nullptr; ++p) {
        column = column->pNextFieldInfo;
    }
    return position >= 1 ? column : nullptr;
}
