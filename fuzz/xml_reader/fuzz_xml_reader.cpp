// Any bytes must give a tree or an EXMLReadError; every other exception, crash, leak or hang
// is a finding. Trees that come out are written back, to run the writer over odd shapes.
#include "base/stream.h"
#include "xml/reader.h"
#include "xml/writer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TMemoryStream input;
    input.WriteBuffer(data, std::int64_t(size));
    input.SetPosition(0);
    try {
        std::unique_ptr<TXMLDocument> doc = ReadXMLStream(input);
        if (doc != nullptr) {
            TMemoryStream output;
            WriteXMLStream(doc.get(), output);
        }
    } catch (const EXMLReadError&) {
    }
    return 0;
}
