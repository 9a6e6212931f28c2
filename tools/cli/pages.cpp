#include "pages.h"

#include "document/schema.h"
#include "table.h"

#include <string>
#include <vector>

long WritePages(std::ostream& out, const TDOMElement* root, bool showPasswords,
                const std::function<bool(const TDOMNode* item)>& keep) {
    bool first = true;
    long written = 0;
    for (const TDOMElement* page = FirstPageElement(root); page != nullptr;
         page = NextPageElement(page)) {
        std::vector<std::vector<std::string>> rows;
        auto& titles = rows.emplace_back();
        for (std::int32_t field = FieldDescription; field <= kFieldCount; ++field) {
            titles.push_back(ColumnTitles[field]);
        }
        for (const TDOMNode* item = FirstItemNode(page); item != nullptr;
             item = item->NextSibling()) {
            if (keep && !keep(item)) {
                continue;
            }
            auto& row = rows.emplace_back();
            for (std::int32_t field = FieldDescription; field <= kFieldCount; ++field) {
                row.push_back(field == FieldPassword && !showPasswords
                                  ? kPasswordMask
                                  : ReadItemField(item, field));
            }
        }
        if (keep && rows.size() == 1) {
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
        if (rows.size() == 1) {
            out << "  (no records)\n";
        } else {
            WriteTable(out, rows, "  ");
        }
        written += static_cast<long>(rows.size()) - 1;
    }
    return written;
}
