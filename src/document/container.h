#pragma once

// The page object behind one notebook page: its name, description, program, column table and
// expiry filter, and the records, which live in the page's container control. It is the only
// code that creates records, and it releases their texts when they are deleted or when the
// container window is destroyed (the page window with it).

#include "document/record.h"
#include "document/recordimage.h"
#include "document_core/schema.h"
#include "xml/dom.h"

#include <cstdint>
#include <string>
#include <vector>

class CvXMLDocClass;
class FoldedFinder;

class ContainerClass {
public:
    // On the page's container control (id 1009 of the page window); the document gives the
    // column count and, through its owner, the password display mode.
    ContainerClass(HWND container, CvXMLDocClass& document);
    ~ContainerClass();
    ContainerClass(const ContainerClass&) = delete;
    ContainerClass& operator=(const ContainerClass&) = delete;

    ULONG PageId() const { return pageId_; }
    void SetPageId(ULONG pageId) { pageId_ = pageId; }
    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    const std::string& Description() const { return description_; }
    void SetDescription(const std::string& description) { description_ = description; }
    // The program "Execute program" starts; empty: none.
    const std::string& Application() const { return application_; }
    void SetApplication(const std::string& application) { application_ = application; }
    // The page's column table (the page dialog copies it whole, then calls UpdateColumns).
    ColumnTable& Columns() { return columns_; }
    const ColumnTable& Columns() const { return columns_; }
    void SetColumns(const ColumnTable& columns) { columns_ = columns; }
    bool ExpiryFilterOn() const { return expiryFilter_ != 0; }

    // Populated: the page has held records since start; only populated pages are saved.
    bool IsPopulated() const { return populated_; }
    void SetPopulated() { populated_ = true; }
    bool HasColumns() const { return hasColumns_; }
    HWND ContainerWindow() const { return container_; }

    // Fills the container from a `Page` element; itemCount is the document's CountItems of it,
    // or kEveryItem, which reads them all without counting them first. Reads the page's
    // `Application` and column block; name and description are the caller's.
    static constexpr std::int32_t kEveryItem = -1;
    void LoadPage(std::int32_t itemCount, const TDOMElement* page);
    // Appends a new record ("New Record", icon path and texts "New", today's dates).
    ContainerRecord* NewRecord();
    // Removes the first selected record, releasing its texts; nothing without a selection.
    void DeleteSelected();
    // Appends a copy of a record of another page, with texts of its own.
    ContainerRecord* InsertCopy(ContainerRecord* record);
    // Appends a record taken over from another page: its texts now belong to the new record,
    // and the source keeps none, so that removing it (DeleteSelected) releases nothing.
    ContainerRecord* InsertMoved(ContainerRecord* record);
    // The container's view attributes (CV_ and CA_ values); the icon views are then arranged.
    void SetView(ULONG viewAttributes);

    // The nine detail columns from the table and the display mode: SetupColumns creates them
    // (once; again it only updates them), UpdateColumns rewrites them (nothing without any).
    void SetupColumns();
    void UpdateColumns();

    // The first selected record, or null.
    ContainerRecord* SelectedRecord() const;
    // Every record in item order (filtered ones included).
    std::vector<ContainerRecord*> Records() const;
    // Redraws every record (CM_INVALIDATERECORD of all).
    void InvalidateRecords() const;
    // CM_SORTRECORD with CompareRecords by the sort field (a FieldId).
    void Sort(LONG sortField);
    // The show-expired command: inverts the filter, colours the background (light magenta
    // while on, -17 when off) and applies ExpiryFilter.
    void ToggleExpiryFilter();

    // For undo and redo (container_edit.cpp): a record made from an image, right after
    // `after` in the item order (null: first); removing one given record (its texts
    // released); the record before one (null for the first); the page as values.
    ContainerRecord* InsertImage(const RecordImage& image, ContainerRecord* after);
    bool RemoveRecord(ContainerRecord* record);
    ContainerRecord* RecordBefore(ContainerRecord* record) const;
    ContainerRecord* LastRecord() const;
    PageImage Image() const;
    // Selects the record and brings it into view.
    void ShowRecord(ContainerRecord* record) const;
    // The item order turned round (after Sort, a descending order).
    void ReverseOrder();

    // Find's narrowing, applied with the expiry filter (a record shows when both allow it) by
    // ApplyFilter and ToggleExpiryFilter; null for none. The finder must outlive its use.
    void SetFind(const FoldedFinder* find) { find_ = find; }
    const FoldedFinder* Find() const { return find_; }
    // CM_FILTER with the expiry filter and the find; returns how many records show.
    ULONG ApplyFilter();

    // The records in item order, for the save's tree building.
    void TakeSnapshot();
    std::size_t SnapshotLength() const { return snapshot_.size(); }
    ContainerRecord* SnapshotRecord(std::size_t i) const { return snapshot_[i]; }
    void ReleaseSnapshot();

private:
    ContainerRecord* AllocRecords(ULONG count) const;
    ContainerRecord* AllocSuccessor(const ContainerRecord* record);
    void Append(ContainerRecord* first, ULONG count, bool redraw);
    LockState DisplayMode() const;
    void ApplySplit(PFIELDINFO first);

    ULONG pageId_ = 0;
    CvXMLDocClass* document_;
    std::string name_ = "Blank";
    std::string description_ = "Blank";
    std::string application_;
    BYTE expiryFilter_ = 0;
    ColumnTable columns_;
    bool populated_ = false;
    bool hasColumns_ = false;
    HWND container_;
    std::vector<ContainerRecord*> snapshot_;
    const FoldedFinder* find_ = nullptr;
};
