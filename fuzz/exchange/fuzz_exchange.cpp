// Any bytes must import or raise EImportError; every other exception, crash, leak or hang is a
// finding. What imports is exported in both of the peers' formats, and each export must import
// again with every record. (Page names may change on the way: characters XML cannot hold are
// left out, and empty parts of a group path are no groups.)
#include "base/dates.h"
#include "base/stream.h"
#include "document_core/schema.h"
#include "exchange/exchange.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

std::int64_t Pages(const TXMLDocument* tree) {
    std::int64_t pages = 0;
    for (const TDOMElement* page = FirstPageElement(DataRoot(tree)); page != nullptr;
         page = NextPageElement(page)) {
        ++pages;
    }
    return pages;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = [] {
        SetShortDateFormat("yyyy/mm/dd");
        return true;
    }();
    (void)started;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    exchange::DetectFormat(text);
    exchange::Imported imported;
    try {
        imported = exchange::ImportText(text, "fuzz");
    } catch (const exchange::EImportError&) {
        return 0;
    }
    std::int64_t records = 0;
    for (const TDOMElement* page = FirstPageElement(DataRoot(imported.tree.get())); page != nullptr;
         page = NextPageElement(page)) {
        records += CountItemNodes(page);
    }
    if (records != imported.summary.records) {
        std::abort();
    }
    for (const auto format : {exchange::ExportFormat::Csv, exchange::ExportFormat::KeePassXml}) {
        TMemoryStream out;
        exchange::ExportText(imported.tree.get(), format, out);
        const exchange::Imported again =
            exchange::ImportText(std::string_view(out.Memory(), std::size_t(out.Size())), "again");
        if (again.summary.records != records ||
            Pages(again.tree.get()) > Pages(imported.tree.get())) {
            std::abort();
        }
    }
    return 0;
}
