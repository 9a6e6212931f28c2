#include "toolbarlayout/toolbarlayout.h"

namespace {

// Each button sends its own id as command and shows the bitmap and hint of that id.
constexpr ToolbarItem kToolbarItems[] = {
    {204, nullptr},          {205, nullptr},          {207, nullptr},
    {TB_SEPARATOR, nullptr}, {261, nullptr},          {260, nullptr},
    {262, nullptr},          {263, nullptr},          {TB_SEPARATOR, nullptr},
    {264, nullptr},          {TB_SEPARATOR, nullptr}, {266, nullptr},
    {TB_SEPARATOR, nullptr}, {5100, nullptr},         {0, nullptr},
};

} // namespace

const ToolbarDef ToolbarLayout = {TB_TOP, 1001, kToolbarItems};
