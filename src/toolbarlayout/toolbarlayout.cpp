#include "toolbarlayout/toolbarlayout.h"

#include "resources/command_ids.h"

namespace {

// Each button sends its own id as command and shows the bitmap and hint of that id.
constexpr ToolbarItem kToolbarItems[] = {
    {IDM_OPEN, nullptr},
    {IDM_SAVE, nullptr},
    {IDM_SAVE_AS, nullptr},
    {TB_SEPARATOR, nullptr},
    {IDM_CONFIGURE_PAGE, nullptr},
    {IDM_CONFIGURE_RECORD, nullptr},
    {IDM_SHOW_EXPIRED, nullptr},
    {IDM_EXECUTE_PROGRAM, nullptr},
    {TB_SEPARATOR, nullptr},
    {IDM_EXIT, nullptr},
    {TB_SEPARATOR, nullptr},
    {IDM_PASSWORD_DISPLAY, nullptr},
    {TB_SEPARATOR, nullptr},
    {IDM_LOCK, nullptr},
    {0, nullptr},
};

} // namespace

const ToolbarDef ToolbarLayout = {TB_TOP, IDR_TOOLBAR, kToolbarItems};
