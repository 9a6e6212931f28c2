#include "pm/menu.h"
#include "pm/resources.h"
#include "resources/parts.h"

namespace {

// Table 100, loaded by the main frame with its menu: the exit key and the clipboard copies.
constexpr ACCEL kMainKeys[] = {
    {AF_CHAR | AF_CONTROL, 'w', 264},  {AF_CHAR | AF_ALT, 'a', 437}, {AF_CHAR | AF_ALT, 'u', 438},
    {AF_CHAR | AF_ALT, 's', 439},      {AF_CHAR | AF_ALT, 'm', 440}, {AF_CHAR | AF_ALT, 'r', 441},
    {AF_CHAR | AF_CONTROL, 'l', 5100},
};
constexpr AccelTable kMainTable{kMainKeys};

} // namespace

void RegisterAcceleratorResources() {
    RegisterAccelTableResource(100, &kMainTable);
}
