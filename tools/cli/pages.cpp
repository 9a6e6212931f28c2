/*
 * Writes the pages of a tree as headings followed by tables. For each page WritePages builds a
 * PageRows, which picks the wanted items once and then gives their cells to WriteTable row by row,
 * reading the fields afresh each time. The rows can thus be gone through more than once without a
 * copy of any password being held for the whole table.
 */
#include "pages.h"

#include "base/dates.h"
#include "document_core/schema.h"
#include "table.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

// A page's records as table rows, the column titles first, read from the tree at each pass:
// no text of a row is kept. The items that are kept are found once.
class PageRows : public TableRows {
public:
    // Keeps today as a view and the items as plain pointers, so the caller's date string and the
    // tree must outlive the object.
    PageRows(const TDOMElement* page, bool showPasswords, std::string_view today,
             const std::function<bool(const TDOMNode* item)>& keep)
        : showPasswords_(showPasswords), today_(today) {
        for (const TDOMNode* item = FirstItemNode(page); item != nullptr;
             item = item->NextSibling()) {
            if (!keep || keep(item)) {
                items_.push_back(item);
            }
        }
    }
    std::size_t Count() const { return items_.size(); }
    void Rewind() override { next_ = 0; }
    bool Next(std::vector<std::string_view>& cells) override {
        cells.clear();
        // next_ is 0 for the titles and otherwise one more than the item's index. With two items,
        // calls at 0, 1 and 2 give the titles, item 0 and item 1, and at 3 the rows end.
        if (next_ == 0) {
            for (std::int32_t field = FieldDescription; field <= kFieldCount; ++field) {
                cells.emplace_back(ColumnTitles[field]);
            }
            ++next_;
            return true;
        }
        if (next_ > items_.size()) {
            return false;
        }
        // Overwrites the views of the row before, so a caller must finish with the cells before it
        // asks for the next row.
        ReadItemFields(items_[next_ - 1], today_, fields_);
        ++next_;
        for (std::int32_t field = FieldDescription; field <= kFieldCount; ++field) {
            cells.push_back(field == FieldPassword && !showPasswords_
                                ? std::string_view(kPasswordMask)
                                : fields_.field[field]);
        }
        return true;
    }

private:
    bool showPasswords_;
    std::string_view today_;
    std::vector<const TDOMNode*> items_;
    std::size_t next_ = 0;
    ItemFieldViews fields_;
};

} // namespace

long WritePages(std::ostream& out, const TDOMElement* root, bool showPasswords,
                const std::function<bool(const TDOMNode* item)>& keep) {
    const std::string today = DateToStr(Date());
    bool first = true;
    long written = 0;
    for (const TDOMElement* page = FirstPageElement(root); page != nullptr;
         page = NextPageElement(page)) {
        PageRows rows(page, showPasswords, today, keep);
        // Skipped before the separator is written, so pages without a match leave no blank lines
        // behind.
        if (keep && rows.Count() == 0) {
            continue;
        }
        if (!first) {
            out << '\n';
        }
        first = false;
        out << "Page: " << Printable(AttributeOf(page, schema::kPageName)) << '\n';
        out << "Description: " << Printable(AttributeOf(page, schema::kPageInfo)) << '\n';
        std::string program;
        ColumnTable columns = NaturalColumnTable();
        if (ReadPageStyle(page, program, columns) && !program.empty()) {
            out << "Program: " << Printable(program) << '\n';
        }
        if (rows.Count() == 0) {
            out << "  (no records)\n";
        } else {
            WriteTable(out, rows, "  ");
        }
        // Counts records, not title rows; Find takes a total of 0 as no match.
        written += static_cast<long>(rows.Count());
    }
    return written;
}
